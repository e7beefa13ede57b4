// SPDX-License-Identifier: MIT
// Starting an instance's game or dedicated server and following it to its
// end: the launch sequence, the command line of a client or a server, the
// output watcher with its exit handling, and the graceful stop of a server.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/instances/child_registry.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/record.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

inline constexpr std::string_view kExecutionLogTarget = "corvane_instances::execution";

struct LaunchOptions {
  // How long a new process must live before the instance counts as running.
  std::chrono::milliseconds settle = std::chrono::seconds(2);
  // How long a crashed server with automatic restart waits before it starts again.
  std::chrono::milliseconds restart_delay = std::chrono::seconds(5);
  // After a client's process ended well: how long to wait before looking for
  // the game's own Java process (the ended one may have been a wrapper), and
  // how often to look whether that one still runs.
  std::chrono::milliseconds follow_child_delay = std::chrono::seconds(2);
  std::chrono::milliseconds follow_child_poll = std::chrono::seconds(3);
};

// Everything a launch uses, shared with its watcher thread (which restarts a
// crashed server with the same roles): the watcher's roles, the pool the
// server's console and metrics start on, downloads for a missing Java, the
// inherited settings, the launch account and the crash analysis.
struct LaunchRoles : GameWatchRoles {
  base::rt::Pool* pool = nullptr;
  std::shared_ptr<Downloads> downloads;
  std::shared_ptr<InstanceDefaults> defaults;
  std::shared_ptr<LaunchAccounts> accounts;
  std::shared_ptr<CrashAnalysis> crashes;
};

// Starts the instance and hands the running process to its watcher.
base::Status launch_instance(std::string id, const LaunchRoles& roles, ChildRegistry& children,
                             const LaunchOptions& options = {});

// The Java command line of the instance: memory, log4j and JVM options, then
// the client's loader part or the server's JAR start.
base::Result<platform::ProcessSpec> build_launch_command(const Instance& instance,
                                                         const std::filesystem::path& java,
                                                         InstanceDefaults& defaults,
                                                         LaunchAccounts& accounts);

// The argument list for the log, with the access token hidden.
std::vector<std::string> mask_launch_args(const std::vector<std::string>& args);

// Output lines that tell of a crash or an error.
bool contains_crash_marker(std::string_view line);

// Asks a dedicated server to stop through its console; the instance shows
// "stopping" until the watcher sees the end. The server's exit then counts as
// a requested stop. A failure is the console's own text.
std::expected<void, std::string> graceful_stop_server(const std::string& id, base::events::EventSink& events,
                                                      ServerConsole& console);

// Accompanies a running server: starts its metrics, takes a sample every
// `interval` while the process lives, and stops the metrics once it has gone.
void run_server_metrics(std::string instance_id, std::uint32_t pid, ServerConsole& console,
                        std::chrono::milliseconds interval = std::chrono::seconds(2));

}  // namespace corvane::instances
