// SPDX-License-Identifier: MIT
// The roles the application plays for the instances library: downloads built
// from the settings, the settings an instance inherits, the launch account,
// the game session on the desktop (window, presence), the shared game
// options, the server console, the client-mod split and crash analysis; and
// the wiring that hands them with the child registry to the library.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "corvane/instances/commands.hpp"
#include "corvane/instances/host.hpp"
#include "handle/app_handle.hpp"

namespace corvane::app {

// Downloads with the settings' bandwidth limit, parallel downloads and
// mirrors; progress goes to the page as "download-progress".
class AppDownloads final : public instances::Downloads {
 public:
  explicit AppDownloads(std::shared_ptr<base::events::EventSink> events);
  base::Result<download::DownloadManager> download_manager() override;

 private:
  std::shared_ptr<base::events::EventSink> events_;
};

// The settings store's values.
class AppInstanceDefaults final : public instances::InstanceDefaults {
 public:
  base::Result<std::int32_t> default_memory_min() override;
  base::Result<std::int32_t> default_memory_max() override;
  base::Result<std::optional<std::string>> java_args_for_version(const std::string& game_version) override;
  base::Result<std::optional<std::string>> default_game_args() override;
  base::Result<instances::LaunchHooksConfig> default_launch_hooks() override;
  base::Result<std::optional<std::string>> selected_gpu() override;
};

// The active account: a Microsoft or Ely.by session, else the offline name.
class AppLaunchAccounts final : public instances::LaunchAccounts {
 public:
  base::Result<instances::LaunchAccount> resolve_launch_account(
      std::optional<std::string> instance_username) override;
  base::Result<std::optional<std::string>> ensure_authlib_injector() override;
};

// Games running now: one per live game-session guard.
std::uint64_t running_games();

// The count of running games, the window (none in this build) and the
// presence friends see over Corvane Connect.
class AppGameSession final : public instances::GameSession {
 public:
  std::unique_ptr<instances::GameSessionGuard> game_session_guard() override;
  bool on_game_started() override;
  void on_game_stopped() override;
  void set_now_playing(const instances::Instance& instance) override;
  void clear_now_playing(const std::string& instance_id) override;
};

// The shared game-settings folder.
class AppSharedGameOptions final : public instances::SharedGameOptions {
 public:
  base::Status apply_game_settings(std::filesystem::path instance_dir) override;
  base::Status capture_game_settings(std::filesystem::path instance_dir) override;
};

// The server consoles, RCON and metrics of the server library.
class AppServerConsole final : public instances::ServerConsole {
 public:
  void handle_server_output(std::string instance_id, std::string line) override;
  void register_server(std::string instance_id) override;
  void register_server_stdin(std::string instance_id, instances::ServerStdin stdin_handle) override;
  void mark_server_stopped_blocking(const std::string& instance_id) override;
  void unregister_server(std::string instance_id) override;
  instances::CommandOutcome send_server_command(std::string instance_id, std::string command) override;
  void start_server_metrics(std::string instance_id, std::uint32_t pid) override;
  void collect_server_metrics(std::string instance_id) override;
  void stop_server_metrics(std::string instance_id) override;
  void disconnect_rcon(std::string instance_id) override;
};

// The client-only mod scan of the server library.
class AppServerClientMods final : public instances::ServerClientMods {
 public:
  std::expected<std::uint64_t, std::string> prepare_server_client_mods(
      std::filesystem::path mods_dir) override;
};

// The crash analysis of the logs library, with the cache and history.
class AppCrashAnalysis final : public instances::CrashAnalysis {
 public:
  nlohmann::json crash_problems(const std::string& instance_id, const std::filesystem::path& instance_dir,
                                std::chrono::system_clock::time_point started_at,
                                const std::string& recent_output) override;
};

// The application's roles, made once, on the application's event sink.
const instances::Roles& app_instance_roles();

// Hands the roles and the child registry to the instances library.
void connect_instances(ChildMap& children);

}  // namespace corvane::app
