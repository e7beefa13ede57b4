// SPDX-License-Identifier: MIT
#include "corvane/logs/crash_analysis.hpp"

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/instance_logs.hpp"

namespace corvane::logs {

nlohmann::json analyze_crash(const std::string& instance_id, const std::filesystem::path& instance_dir,
                             std::chrono::system_clock::time_point started_at,
                             const std::string& recent_output) {
  std::vector<DetectedProblem> problems;
  if (has_fresh_log_since(instance_dir, started_at)) {
    auto result = analyze_instance_logs_cached(instance_id, true);
    if (result) {
      problems = std::move(result->problems);
    } else {
      base::log::warn(instances::kExecutionLogTarget, "Crash analysis failed for {}: {}", instance_id,
                      result.error().display());
    }
  }
  if (problems.empty()) problems = analyze_log_text(recent_output).problems;
  return base::codec::to_value(problems);
}

}  // namespace corvane::logs
