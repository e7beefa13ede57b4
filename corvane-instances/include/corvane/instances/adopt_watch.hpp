// SPDX-License-Identifier: MIT
// Following a game or server that an earlier run of the launcher left
// running: it is watched until it ends, and then its instance is set back to
// "stopped" like a game this run started.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "corvane/instances/process.hpp"
#include "corvane/instances/utilities.hpp"

namespace corvane::instances {

// Takes a launch generation for the process and starts its watcher thread,
// which checks every `poll` whether the process still exists and then ends
// the play session still open for the game, if any.
void watch_adopted_process(const GameWatchRoles& roles, AdoptedSession session,
                           std::optional<std::int64_t> play_session,
                           std::chrono::milliseconds poll = std::chrono::seconds(3));

}  // namespace corvane::instances
