// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::server {

// The interface commands of dedicated servers: the console and its command
// history, RCON, metrics, the player lists with the profile lookup, and the
// client-only mods of a server's mods folder.
std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::server
