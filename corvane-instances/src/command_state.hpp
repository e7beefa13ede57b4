// SPDX-License-Identifier: MIT
// What `init` handed over, for the command bodies.
#pragma once

#include "corvane/instances/commands.hpp"

namespace corvane::instances {

struct CommandState {
  Roles roles;
  ChildRegistry* children = nullptr;
};

// The roles and registry of the last `init`; a body that runs before any is a
// programming error and ends the program.
CommandState command_state();

}  // namespace corvane::instances
