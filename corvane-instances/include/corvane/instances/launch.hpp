// SPDX-License-Identifier: MIT
// Starting an instance's game or dedicated server and following it to its
// end: the registry of running games, the launch sequence, the command line
// of a client or a server, the output watcher with its exit handling, and the
// stop of a running game.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/record.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

inline constexpr std::string_view kExecutionLogTarget = "corvane_instances::execution";

// One running game as the registry holds it.
struct RunningGame {
  std::shared_ptr<platform::Child> child;
  pid_t pid = -1;
  std::uint64_t generation = 0;
  bool is_server = false;
};

// Instance id to its running game. An id is also held while a launch of it
// is under way, so that two starts of one instance can't both pass the checks.
class GameProcesses {
 public:
  // Claims the id for a launch; false when a launch or a game of it is there.
  bool reserve(const std::string& id);
  // Gives a claim back after a failed launch (a running game stays).
  void release_reservation(const std::string& id);
  // Turns the claim into the running game.
  void insert(const std::string& id, RunningGame game);
  std::optional<RunningGame> find(const std::string& id) const;
  // Takes the game out; with a generation, only when the entry is of that launch.
  std::optional<RunningGame> take(const std::string& id, std::optional<std::uint64_t> generation = {});
  bool contains(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::optional<RunningGame>> entries_;  // none: a launch under way
};

// The application's one registry.
GameProcesses& game_processes();

struct LaunchOptions {
  // How long a new process must live before the instance counts as running.
  std::chrono::milliseconds settle = std::chrono::seconds(2);
};

// Starts the instance and hands the running process to its watcher.
base::Status launch_instance(std::string id, SharedHost host, GameProcesses& children,
                             const LaunchOptions& options = {});

// The Java command line of the instance: memory, log4j and JVM options, then
// the client's loader part or the server's JAR start.
base::Result<platform::ProcessSpec> build_launch_command(const Instance& instance,
                                                         const std::filesystem::path& java,
                                                         InstanceHost& host);

// The argument list for the log, with the access token hidden.
std::vector<std::string> mask_launch_args(const std::vector<std::string>& args);

// Output lines that tell of a crash or an error.
bool contains_crash_marker(std::string_view line);

// Ends the instance's game at once; InstanceNotRunning when none runs.
base::Status kill_instance_process(const std::string& id, GameProcesses& children, InstanceHost& host);

// Asks a dedicated server to stop through its console; the instance shows
// "stopping" until the watcher sees the end. A server that has not ended
// after `grace` is killed.
base::Status graceful_stop_server(const std::string& id, GameProcesses& children, InstanceHost& host,
                                  std::chrono::milliseconds grace = std::chrono::seconds(30));

}  // namespace corvane::instances
