// SPDX-License-Identifier: MIT
// The pattern base: crash patterns (an expression and a handler that turns a
// matching line into a problem), the modules that contribute them and the
// process-wide registry with its combined set matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/logs/records.hpp"

namespace re2 {
class RE2;
}

namespace corvane::logs {

// The capture groups of one match: [0] is the whole match; a group that took
// no part is none.
using Captures = std::vector<std::optional<std::string>>;
using PatternHandler = std::optional<DetectedProblem> (*)(const Captures& groups, std::string_view line,
                                                          std::uint32_t line_number);

struct CrashPattern {
  std::shared_ptr<const re2::RE2> expression;
  PatternHandler handler = nullptr;

  // The groups of the first match in `line`; none when the expression does not match.
  std::optional<Captures> captures(std::string_view line) const;
};

// Compiles a fixed pattern text; a text that does not compile stops the process.
CrashPattern make_pattern(std::string_view text, PatternHandler handler);

// The modules of the base, in registry order.
std::vector<CrashPattern> memory_patterns();
std::vector<CrashPattern> java_runtime_patterns();
std::vector<CrashPattern> quilt_specific_patterns();
std::vector<CrashPattern> crafttweaker_patterns();
std::vector<CrashPattern> access_widener_patterns();

const std::vector<CrashPattern>& pattern_registry();
// Registry positions (ascending) of every pattern that matches `line`.
std::vector<std::size_t> matching_pattern_indices(std::string_view line);

// The mod a dotted class path belongs to, when it belongs to a mod.
std::optional<std::string> attribute_class_path(std::string_view class_path);

// Drops warnings that offer nothing to act on (no related mods, no fix, no
// solution of 60 % or more).
void drop_low_value_warnings(std::vector<DetectedProblem>& problems);
// Problems with related mods first, then severity down, then category rank; stable.
void sort_report_order(std::vector<DetectedProblem>& problems);

// The newest entry of `folder` whose extension is exactly `extension`.
std::optional<std::filesystem::path> newest_file_with_extension(const std::filesystem::path& folder,
                                                                std::string_view extension);

// "{category display name}:{first three title words joined by _}".
std::string problem_signature(const DetectedProblem& problem);

// Documentation links of the patterns are settings; the application hands its
// settings reader over once at start-up (without it the public addresses stand).
void set_docs_setting_reader(base::endpoints::SettingReader reader);
std::string docs_link(std::string_view endpoint_key, std::string_view path);

}  // namespace corvane::logs
