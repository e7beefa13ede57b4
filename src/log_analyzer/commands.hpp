// SPDX-License-Identifier: MIT
// Interface commands of the log analysis.
#pragma once

#include <optional>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/logs/records.hpp"

namespace corvane::app {

// The merged analysis of an instance's logs; `force` (absent means false)
// analyses again even when the files are unchanged.
base::Result<logs::LogAnalysisResult> analyze_instance_log_command(std::string instance_id,
                                                                   std::optional<bool> force);

}  // namespace corvane::app
