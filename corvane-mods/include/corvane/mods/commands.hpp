// SPDX-License-Identifier: MIT
// The interface commands of mods.
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::mods {

std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::mods
