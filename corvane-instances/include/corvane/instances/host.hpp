// SPDX-License-Identifier: MIT
// The roles the application plays for the instances library, one per concern:
// downloads, the global settings an instance inherits, the launch account,
// the game session on the desktop, the shared game options, a dedicated
// server's console, the server's client-mod split and crash analysis. Events
// go through a `base::events::EventSink` and background work onto a
// `base::rt::Pool`. Each operation is handed only the roles it uses; the
// library never reaches for application state on its own.
//
// Long operations (accounts, game options, the server console) are plain
// blocking calls, as everywhere in this code base: callers run them on the
// worker pool (or on their own threads) and they own their arguments. Every
// operation may be called from any thread, concurrently.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/server/channel.hpp"
#include "corvane/settings/launch_hooks.hpp"

namespace corvane::instances {

struct Instance;

using base::LauncherError;
using base::Result;
using base::Status;

// Stands for one running game from its start until the guard is destroyed.
class GameSessionGuard {
 public:
  virtual ~GameSessionGuard() = default;
};

// The player identity of one launch.
struct LaunchAccount {
  std::string username;
  std::string uuid;  // hyphenated, lower case
  std::string access_token;
  bool operator==(const LaunchAccount&) const = default;
};
CORVANE_RECORD(LaunchAccount, "LaunchAccount", field(&LaunchAccount::username, "username"),
               field(&LaunchAccount::uuid, "uuid"), field(&LaunchAccount::access_token, "access_token"))

// The settings keep the defaults every instance inherits.
using settings::LaunchHooksConfig;

// The server library says how a running server is reached.
using server::CommandOutcome;
using server::ServerStdin;

// A downloader built from the settings (bandwidth, parallel downloads,
// mirrors); the loader installers download with it too.
class Downloads {
 public:
  virtual ~Downloads() = default;
  virtual Result<download::DownloadManager> download_manager() = 0;
};

// The global settings an instance inherits where its own field is none.
class InstanceDefaults {
 public:
  virtual ~InstanceDefaults() = default;
  virtual Result<std::int32_t> default_memory_min() = 0;
  virtual Result<std::int32_t> default_memory_max() = 0;
  virtual Result<std::optional<std::string>> java_args_for_version(const std::string& game_version) = 0;
  virtual Result<std::optional<std::string>> default_game_args() = 0;
  virtual Result<LaunchHooksConfig> default_launch_hooks() = 0;
  virtual Result<std::optional<std::string>> selected_gpu() = 0;
};

// The player identity of a launch, and the Java agent argument an Ely.by
// account needs (none when no agent applies).
class LaunchAccounts {
 public:
  virtual ~LaunchAccounts() = default;
  virtual Result<LaunchAccount> resolve_launch_account(std::optional<std::string> instance_username) = 0;
  virtual Result<std::optional<std::string>> ensure_authlib_injector() = 0;
};

// One running game as the desktop sees it: the session it holds, the
// launcher's window at its start and end, and the presence shown to friends.
class GameSession {
 public:
  virtual ~GameSession() = default;
  virtual std::unique_ptr<GameSessionGuard> game_session_guard() = 0;
  virtual bool on_game_started() = 0;
  virtual void on_game_stopped() = 0;
  virtual void set_now_playing(const Instance& instance) = 0;
  virtual void clear_now_playing(const std::string& instance_id) = 0;
};

// The shared game options: into an instance before a launch, and back after
// the game exits.
class SharedGameOptions {
 public:
  virtual ~SharedGameOptions() = default;
  virtual Status apply_game_settings(std::filesystem::path instance_dir) = 0;
  virtual Status capture_game_settings(std::filesystem::path instance_dir) = 0;
};

// A dedicated server's console, standard input, RCON and metrics.
// `mark_server_stopped_blocking` is for threads that run outside the worker pool.
class ServerConsole {
 public:
  virtual ~ServerConsole() = default;
  virtual void handle_server_output(std::string instance_id, std::string line) = 0;
  virtual void register_server(std::string instance_id) = 0;
  virtual void register_server_stdin(std::string instance_id, ServerStdin stdin_handle) = 0;
  virtual void mark_server_stopped_blocking(const std::string& instance_id) = 0;
  virtual void unregister_server(std::string instance_id) = 0;
  virtual CommandOutcome send_server_command(std::string instance_id, std::string command) = 0;
  virtual void start_server_metrics(std::string instance_id, std::uint32_t pid) = 0;
  virtual void collect_server_metrics(std::string instance_id) = 0;
  virtual void stop_server_metrics(std::string instance_id) = 0;
  virtual void disconnect_rcon(std::string instance_id) = 0;
};

// Switches off the client-only mods of a server's mods folder; their number.
class ServerClientMods {
 public:
  virtual ~ServerClientMods() = default;
  virtual std::expected<std::uint64_t, std::string> prepare_server_client_mods(
      std::filesystem::path mods_dir) = 0;
};

// The problems behind a client's crash, as the interface's JSON objects: from
// the instance's logs when the game wrote them during this run (it was
// started at `started_at`), else from its last output lines. Blocks.
class CrashAnalysis {
 public:
  virtual ~CrashAnalysis() = default;
  virtual nlohmann::json crash_problems(const std::string& instance_id,
                                        const std::filesystem::path& instance_dir,
                                        std::chrono::system_clock::time_point started_at,
                                        const std::string& recent_output) = 0;
};

}  // namespace corvane::instances
