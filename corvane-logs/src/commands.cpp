// SPDX-License-Identifier: MIT
#include "corvane/logs/commands.hpp"

#include <array>

#include "corvane/logs/instance_logs.hpp"

namespace corvane::logs {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;

constexpr std::array kRows = {
    row<&analyze_instance_log_command, Param<"instanceId", std::string>, Param<"force", std::optional<bool>>>(
        "analyze_instance_log", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

base::Result<LogAnalysisResult> analyze_instance_log_command(std::string instance_id,
                                                             std::optional<bool> force) {
  return analyze_instance_logs_cached(instance_id, force.value_or(false));
}

}  // namespace corvane::logs
