// SPDX-License-Identifier: MIT
// Small builders the pattern modules share, so each handler reads as its table.
#pragma once

#include <fmt/format.h>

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

}  // namespace corvane::logs::patterns
