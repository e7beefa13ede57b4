// SPDX-License-Identifier: MIT
#include "corvane/logs/crash_analysis.hpp"

#include "hosts/roles.hpp"

namespace corvane::app {

nlohmann::json AppCrashAnalysis::crash_problems(const std::string& instance_id,
                                                const std::filesystem::path& instance_dir,
                                                std::chrono::system_clock::time_point started_at,
                                                const std::string& recent_output) {
  return logs::analyze_crash(instance_id, instance_dir, started_at, recent_output);
}

}  // namespace corvane::app
