// SPDX-License-Identifier: MIT
#include "instances/crash_analysis.hpp"

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/instance_logs.hpp"
#include "instances/roles.hpp"

namespace corvane::app {

nlohmann::json analyze_crash(const std::string& instance_id, const std::filesystem::path& instance_dir,
                             std::chrono::system_clock::time_point started_at,
                             const std::string& recent_output) {
  std::vector<logs::DetectedProblem> problems;
  if (logs::has_fresh_log_since(instance_dir, started_at)) {
    auto result = logs::analyze_instance_logs_cached(instance_id, true);
    if (result) {
      problems = std::move(result->problems);
    } else {
      base::log::warn(instances::kExecutionLogTarget, "Crash analysis failed for {}: {}", instance_id,
                      result.error().display());
    }
  }
  if (problems.empty()) problems = logs::analyze_log_text(recent_output).problems;
  return base::codec::to_value(problems);
}

nlohmann::json AppCrashAnalysis::crash_problems(const std::string& instance_id,
                                                const std::filesystem::path& instance_dir,
                                                std::chrono::system_clock::time_point started_at,
                                                const std::string& recent_output) {
  return analyze_crash(instance_id, instance_dir, started_at, recent_output);
}

}  // namespace corvane::app
