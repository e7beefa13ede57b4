// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <span>
#include <string>

#include "corvane/base/command/row.hpp"
#include "corvane/base/error.hpp"

namespace corvane::diagnostics {

// The interface commands of the error reports and the system information.
std::span<const base::command::CommandRow> command_rows();

// Looks up the log file of this run, whose tail a new report carries.
using CurrentLogFile = std::function<base::Result<std::string>()>;
// The application hands over its log look-up once at start-up; until then a
// new report carries no log lines.
void init(CurrentLogFile current_log_file);

}  // namespace corvane::diagnostics
