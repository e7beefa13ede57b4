// SPDX-License-Identifier: MIT
#include "corvane/logs/records.hpp"

#include <array>

namespace corvane::logs {

std::string_view display_name(Severity severity) {
  static constexpr std::array<std::string_view, 4> kNames{"Info", "Warning", "Error", "Critical"};
  return kNames[static_cast<std::size_t>(severity)];
}

std::string_view display_name(ProblemCategory category) {
  static constexpr std::array<std::string_view, 14> kNames{
      "ModConflict",         "MissingDependency", "JavaIssue",    "MemoryIssue",     "CorruptedFile",
      "VersionMismatch",     "ConfigError",       "NetworkError", "PermissionError", "CrashDuringStartup",
      "CrashDuringGameplay", "RenderingError",    "AudioError",   "Unknown"};
  return kNames[static_cast<std::size_t>(category)];
}

base::codec::Decoded<std::vector<DetectedProblem>> DetectedProblem::list_from_json_str(
    std::string_view text) {
  return base::codec::from_json<std::vector<DetectedProblem>>(text);
}

base::codec::Decoded<LogAnalysisResult> LogAnalysisResult::from_json_str(std::string_view text) {
  return base::codec::from_json<LogAnalysisResult>(text);
}

base::codec::Decoded<std::vector<std::string>> string_list_from_json_str(std::string_view text) {
  return base::codec::from_json<std::vector<std::string>>(text);
}

}  // namespace corvane::logs
