// SPDX-License-Identifier: MIT
// Stopping games and servers and the bookkeeping of their process ids, and
// the work every watcher of a game does after its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/instances/child_registry.hpp"
#include "corvane/instances/host.hpp"

namespace corvane::instances {

// What the watcher of a game uses after the game's end: the events, the
// session it held, the shared game options and, for a server, its console.
// Shared with watcher threads that may outlive whoever started them.
struct GameWatchRoles {
  std::shared_ptr<base::events::EventSink> events;
  std::shared_ptr<GameSession> session;
  std::shared_ptr<SharedGameOptions> game_options;
  std::shared_ptr<ServerConsole> console;
};

// Ends the instance's game: the child this run started, or else the stored
// process id when it is still a live Java process. Writes "stopped" over the
// statuses of a live game; the game's watcher reports the end.
// InstanceNotRunning when there was nothing to stop.
base::Status kill_instance_process(const std::string& id, ChildRegistry& children,
                                   base::events::EventSink& events, ServerConsole& console);

// Like `kill_instance_process`, but writes "stopped" whatever the status was,
// drops the server's RCON connection (on the pool) and tells the interface at
// once.
base::Status force_kill_server_process(const std::string& id, ChildRegistry& children,
                                       base::events::EventSink& events,
                                       std::shared_ptr<ServerConsole> console, base::rt::Pool& pool);

// Ends the child this run started for the instance, if any, as a requested
// stop; for the deletion of an instance.
void stop_registered_child(ChildRegistry& children, const std::string& id);

// Sets an instance waiting for its automatic restart back to "stopped" (which
// cancels the restart); whether a row changed.
base::Result<bool> reset_restarting_to_stopped(db::Connection& conn, const std::string& id,
                                               base::events::EventSink& events);

// Kills the process (and the process group it leads) only when it is alive
// and runs the Java launcher, since process ids are reused; true when killed.
bool kill_orphan_pid(std::uint32_t pid);

// Copies the game settings back to the shared ones after a game, unless the
// instance keeps its own. Failures are logged.
void sync_game_settings_back(SharedGameOptions& game_options, const std::string& id,
                             const std::filesystem::path& dir);

// After a client's launched process ended well, it may have been a wrapper
// that left the real game running in a Java process of its own: looks (after
// `delay`) for a Java process whose command line names the instance folder,
// records its pid while the instance shows "running" and waits, looking every
// `poll`, until it has ended. True when such a process was found and ended.
bool follow_child_jvm(const std::string& id, const std::filesystem::path& dir,
                      std::chrono::milliseconds delay = std::chrono::seconds(2),
                      std::chrono::milliseconds poll = std::chrono::seconds(3));

// Takes the shared packs placed for a game out of its folder once the game
// has ended; the count or a failure is logged, nothing more.
void detach_packs_after_game(const std::filesystem::path& dir);

// Whether a crashed server may be restarted now (and records it when so): at
// most 3 automatic restarts within 600 seconds. A refusal starts the
// server's history afresh.
bool allow_auto_restart(const std::string& id, std::chrono::steady_clock::time_point now);

}  // namespace corvane::instances
