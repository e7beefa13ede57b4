// SPDX-License-Identifier: MIT
// Interface commands of the log analysis.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "corvane/base/command/row.hpp"
#include "corvane/base/error.hpp"
#include "corvane/logs/records.hpp"

namespace corvane::logs {

// The interface commands of the log analysis.
std::span<const base::command::CommandRow> command_rows();

// The merged analysis of an instance's logs; `force` (absent means false)
// analyses again even when the files are unchanged.
base::Result<LogAnalysisResult> analyze_instance_log_command(std::string instance_id,
                                                             std::optional<bool> force);

}  // namespace corvane::logs
