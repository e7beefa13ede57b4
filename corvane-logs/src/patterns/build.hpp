// SPDX-License-Identifier: MIT
// Small builders the pattern modules share, so each handler reads as its table.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/utils.hpp"
#include "corvane/logs/patterns.hpp"

namespace corvane::logs::patterns {

inline DetectedProblem problem(std::string_view id_prefix, std::uint32_t line_number, std::string title,
                               std::string description, Severity severity, ProblemCategory category,
                               std::string_view line, std::vector<Solution> solutions) {
  DetectedProblem p;
  p.id = fmt::format("{}{}", id_prefix, line_number);
  p.title = std::move(title);
  p.description = std::move(description);
  p.severity = severity;
  p.category = category;
  p.status = ProblemStatus::Detected;
  p.log_line = std::string(line);
  p.line_number = line_number;
  p.solutions = std::move(solutions);
  return p;
}

inline Solution solution(std::string title, std::string description, std::optional<AutoFix> fix,
                         SolutionDifficulty difficulty, std::uint8_t success_rate) {
  return Solution{std::move(title), std::move(description), std::move(fix), difficulty, success_rate};
}

// The text of group `i`, or `fallback` when the group took no part in the match.
inline std::string group_or(const Captures& groups, std::size_t i, std::string_view fallback) {
  if (i < groups.size() && groups[i]) return *groups[i];
  return std::string(fallback);
}

// The catalogue every download fix of the base names.
inline AutoFix modrinth_download(std::string name, std::string project_id) {
  return DownloadMod{std::move(name), "modrinth", std::move(project_id)};
}

// True when `name` is exactly (with case) one of `words`.
inline bool is_one_of(std::string_view name, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), name) != words.end();
}

// True when the line, lower-cased, holds one of `words`.
inline bool line_mentions_any(std::string_view line, std::initializer_list<std::string_view> words) {
  const std::string lower = base::to_lower_unicode(line);
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// The namespace of a resource location: the text before its first colon, or all
// of it when it holds none.
inline std::string namespace_of(std::string_view location) {
  return std::string(location.substr(0, location.find(':')));
}

// A captured name worth naming: two characters or more, at least one a Latin letter.
inline bool is_name_like(std::string_view name) {
  return name.size() >= 2 && std::any_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

}  // namespace corvane::logs::patterns

namespace corvane::logs {

// Whose code a class or package name is: Java or a common library, the game,
// a mod loader (name "forge", "neoforge", "fabric" or "quilt") or a mod (its id).
struct CodeOwner {
  enum class Kind { Library, Minecraft, Loader, Mod, Unknown };
  Kind kind = Kind::Unknown;
  std::string name;  // the loader's name or the mod id; empty for the other kinds
};
CodeOwner classify_code_owner(std::string_view name);
// "__library__", "__minecraft__", "__loader_<name>__", the mod id, or "unknown".
std::string code_owner_label(std::string_view name);

// Modules of the base beyond the public header's, in registry order.
std::vector<CrashPattern> version_dependency_patterns();
std::vector<CrashPattern> java_linkage_patterns();
std::vector<CrashPattern> forge_neoforge_patterns();
std::vector<CrashPattern> world_errors_patterns();
std::vector<CrashPattern> mixin_errors_patterns();
std::vector<CrashPattern> neoforge_specific_patterns();
std::vector<CrashPattern> performance_mods_conflicts_patterns();
std::vector<CrashPattern> magic_mods_patterns();
std::vector<CrashPattern> language_localization_patterns();
std::vector<CrashPattern> server_specific_patterns();
std::vector<CrashPattern> additional_popular_libraries_patterns();

// Pattern modules, each in its own source file.
std::vector<CrashPattern> fabric_dependency_patterns();
std::vector<CrashPattern> explicit_mod_id_patterns();
std::vector<CrashPattern> kubejs_patterns();
std::vector<CrashPattern> fabric_api_patterns();
std::vector<CrashPattern> popular_libraries_patterns();
std::vector<CrashPattern> popular_mods_conflict_patterns();
std::vector<CrashPattern> crash_patterns();
std::vector<CrashPattern> forge_specific_patterns();
std::vector<CrashPattern> fabric_specific_patterns();
std::vector<CrashPattern> popular_tech_mods_patterns();
std::vector<CrashPattern> world_generation_patterns();
std::vector<CrashPattern> resource_loading_patterns();
std::vector<CrashPattern> restart_advice_patterns();
std::vector<CrashPattern> known_mod_conflicts_patterns();

}  // namespace corvane::logs
