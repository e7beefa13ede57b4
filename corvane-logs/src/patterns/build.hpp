// SPDX-License-Identifier: MIT
// Small builders the pattern modules share, so each handler reads as its table.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace corvane::logs
