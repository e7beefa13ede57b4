// SPDX-License-Identifier: MIT
// The application's side of InstanceHost: events go out through the emit
// function the application gives it (the bridge's event stream), settings
// come from the settings store, downloads report "download-progress", and
// game options move through the shared game-settings folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "corvane/instances/host.hpp"

namespace corvane::app {

// Sends one named event with its JSON payload to the interface.
using EventEmitter = std::function<void(std::string_view event, const nlohmann::json& payload)>;

// Games running now: one per live game-session guard.
std::uint64_t running_games();

class AppInstanceHost final : public instances::InstanceHost {
 public:
  explicit AppInstanceHost(EventEmitter emit);

  void emit(std::string_view event, nlohmann::json payload) override;
  base::rt::Pool& runtime_handle() override;
  base::Result<download::DownloadManager> download_manager() override;
  instances::LoaderInstaller loader_installer(download::DownloadManager manager) override;
  base::Result<std::int32_t> default_memory_min() override;
  base::Result<std::int32_t> default_memory_max() override;
  base::Result<std::optional<std::string>> java_args_for_version(const std::string& game_version) override;
  base::Result<std::optional<std::string>> default_game_args() override;
  base::Result<instances::LaunchHooksConfig> default_launch_hooks() override;
  base::Result<std::optional<std::string>> selected_gpu() override;
  base::Result<instances::LaunchAccount> resolve_launch_account(
      std::optional<std::string> instance_username) override;
  base::Result<std::optional<std::string>> ensure_authlib_injector() override;
  std::unique_ptr<instances::GameSessionGuard> game_session_guard() override;
  bool on_game_started() override;
  void on_game_stopped() override;
  void set_now_playing(const instances::Instance& instance) override;
  void clear_now_playing(const std::string& instance_id) override;
  base::Status apply_game_settings(std::filesystem::path instance_dir) override;
  base::Status capture_game_settings(std::filesystem::path instance_dir) override;
  void handle_server_output(std::string instance_id, std::string line) override;
  void register_server(std::string instance_id) override;
  void register_server_stdin(std::string instance_id, instances::ServerStdin stdin_handle) override;
  void mark_server_stopped(std::string instance_id) override;
  void mark_server_stopped_blocking(const std::string& instance_id) override;
  void unregister_server(std::string instance_id) override;
  instances::CommandOutcome send_server_command(std::string instance_id, std::string command) override;
  void start_server_metrics(std::string instance_id, std::uint32_t pid) override;
  void collect_server_metrics(std::string instance_id) override;
  void stop_server_metrics(std::string instance_id) override;
  void disconnect_rcon(std::string instance_id) override;
  std::expected<std::uint64_t, std::string> prepare_server_client_mods(
      std::filesystem::path mods_dir) override;
  nlohmann::json crash_problems(const std::string& instance_id, const std::filesystem::path& instance_dir,
                                std::chrono::system_clock::time_point started_at,
                                const std::string& recent_output) override;

 private:
  std::shared_ptr<const EventEmitter> emit_;
};

// The emitter every application host sends through; until it is set (and
// after it is set to an empty function) events are dropped.
void set_app_event_emitter(EventEmitter emit);
// Sends one event through the application's emitter; dropped while none is set.
void emit_app_event(std::string_view event, const nlohmann::json& payload);
// A host on the application's emitter.
instances::SharedHost app_instance_host();

// The body of the command `repair_instance`: starts the repair of the
// instance and answers before any check is made. An instance whose game or
// server is in the child registry is refused.
base::Status run_instance_repair(std::string id);

// The body of `cancel_operation`: cancels and forgets the operation registered
// under the id and announces "operation-cancelled"; false when none was.
bool cancel_operation(std::string operation_id);

// The body of `install_java`: downloads the latest runtime of the major (also
// when one is installed) with progress as "download-progress"; answers the
// java executable's path.
base::Result<std::string> install_java(std::uint32_t version);

// The sink through which the loader installers report: each message becomes
// an "instance-install-progress" event of step "loader".
std::shared_ptr<instances::InstallProgressSink> make_install_progress_sink(EventEmitter emit);

}  // namespace corvane::app
