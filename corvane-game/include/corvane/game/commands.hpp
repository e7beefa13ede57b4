// SPDX-License-Identifier: MIT
// The interface commands of Java runtimes, game versions and loader version lists.
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::game {

std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::game
