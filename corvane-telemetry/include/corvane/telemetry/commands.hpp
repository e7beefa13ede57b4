// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::telemetry {

// The interface commands of the usage statistics.
std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::telemetry
