// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::updates {

// The interface commands of the launch requests and of a mod's web content.
std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::updates
