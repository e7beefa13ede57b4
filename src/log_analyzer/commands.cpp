// SPDX-License-Identifier: MIT
#include "log_analyzer/commands.hpp"

#include "corvane/logs/instance_logs.hpp"

namespace corvane::app {

base::Result<logs::LogAnalysisResult> analyze_instance_log_command(std::string instance_id,
                                                                   std::optional<bool> force) {
  return logs::analyze_instance_logs_cached(instance_id, force.value_or(false));
}

}  // namespace corvane::app
