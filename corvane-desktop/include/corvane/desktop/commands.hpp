// SPDX-License-Identifier: MIT
// The interface commands of outside links.
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::desktop {

std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::desktop
