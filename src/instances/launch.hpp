// SPDX-License-Identifier: MIT
// The bodies of the commands that start, restart and stop games, and the
// watchers of the games an earlier run of the launcher left running.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::app {

base::Status start_instance(std::string id);
// Stops what runs for the instance, waits half a second and starts it again.
base::Status relaunch_instance(std::string id);
base::Status stop_instance(std::string id);
base::Status force_kill_server(std::string id);
// A failure is answered as the console's plain text.
std::expected<void, std::string> graceful_stop_server(std::string id);

// Adopts the games still running from an earlier run, settles the play
// sessions the earlier run left open and follows each game to its end; for
// the set-up.
void watch_adopted_games();

}  // namespace corvane::app
