// SPDX-License-Identifier: MIT
#include "instances/host.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "auth/accounts.hpp"
#include "auth/authlib.hpp"
#include "auth/elyby.hpp"
#include "auth/launch_account.hpp"
#include "auth/microsoft.hpp"
#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/game/java_commands.hpp"
#include "corvane/instances/record.hpp"
#include "corvane/instances/repair.hpp"
#include "game_settings/game_settings.hpp"
#include "instances/crash_analysis.hpp"
#include "lib/app_handle.hpp"
#include "p2p/activity.hpp"
#include "secrets/secrets.hpp"
#include "server/client_mod_scan.hpp"
#include "server/console.hpp"
#include "server/metrics.hpp"
#include "server/rcon.hpp"
#include "settings/mirror_settings.hpp"
#include "settings/settings_store.hpp"

namespace corvane::app {
namespace {

namespace log = base::log;
using base::LauncherError;
using base::Result;

constexpr std::string_view kHostLogTarget = "corvane_lib::instances::host";

std::atomic<std::uint64_t> g_running_games{0};

std::mutex g_emitter_mutex;
EventEmitter g_emitter;

void send(const EventEmitter& emit, std::string_view event, const nlohmann::json& payload) {
  if (!emit) return;
  try {
    emit(event, payload);
  } catch (const std::exception& e) {
    log::debug(kHostLogTarget, "Event {} was not sent: {}", event, e.what());
  }
}

class EmittingDownloadSink final : public download::DownloadProgressSink {
 public:
  explicit EmittingDownloadSink(std::shared_ptr<const EventEmitter> emit) : emit_(std::move(emit)) {}
  void report(const download::DownloadProgress& progress) override {
    auto payload = nlohmann::json::parse(progress.serialize(), nullptr, false);
    if (!payload.is_discarded()) send(*emit_, download::kDownloadProgressEvent, payload);
  }

 private:
  std::shared_ptr<const EventEmitter> emit_;
};

class EmittingInstallSink final : public instances::InstallProgressSink {
 public:
  explicit EmittingInstallSink(EventEmitter emit) : emit_(std::move(emit)) {}
  void report(const std::string& instance_id, const std::string& message) override {
    send(emit_, "instance-install-progress",
         nlohmann::json{{"id", instance_id}, {"step", "loader"}, {"message", message}});
  }

 private:
  EventEmitter emit_;
};

class CountingSessionGuard final : public instances::GameSessionGuard {
 public:
  CountingSessionGuard() { g_running_games.fetch_add(1); }
  ~CountingSessionGuard() override { g_running_games.fetch_sub(1); }
  CountingSessionGuard(const CountingSessionGuard&) = delete;
  CountingSessionGuard& operator=(const CountingSessionGuard&) = delete;
};

}  // namespace

std::uint64_t running_games() { return g_running_games.load(); }

void set_app_event_emitter(EventEmitter emit) {
  std::lock_guard lock(g_emitter_mutex);
  g_emitter = std::move(emit);
}

void emit_app_event(std::string_view event, const nlohmann::json& payload) {
  EventEmitter emit;
  {
    std::lock_guard lock(g_emitter_mutex);
    emit = g_emitter;
  }
  send(emit, event, payload);
}

instances::SharedHost app_instance_host() { return std::make_shared<AppInstanceHost>(&emit_app_event); }

base::Status run_instance_repair(std::string id) {
  // A game or server the program started is in the child registry until it
  // ends, whatever its row says.
  const ChildMap* children = managed_child_map();
  return instances::start_instance_repair(id, app_instance_host(),
                                          [children](const std::string& instance_id) {
                                            return children != nullptr && children->contains(instance_id);
                                          });
}

bool cancel_operation(std::string operation_id) {
  if (!base::cancel_registered_operation(operation_id)) return false;
  emit_app_event("operation-cancelled", nlohmann::json{{"id", operation_id}, {"status", "cancelled"}});
  return true;
}

Result<std::string> install_java(std::uint32_t version) {
  auto downloads = app_instance_host()->download_manager();
  if (!downloads) return std::unexpected(std::move(downloads.error()));
  return game::install_java(version, *downloads,
                            game::AdoptiumSource{endpoint_address(base::endpoints::kAdoptiumApi), {}});
}

std::shared_ptr<instances::InstallProgressSink> make_install_progress_sink(EventEmitter emit) {
  return std::make_shared<EmittingInstallSink>(std::move(emit));
}

AppInstanceHost::AppInstanceHost(EventEmitter emit)
    : emit_(std::make_shared<const EventEmitter>(std::move(emit))) {}

void AppInstanceHost::emit(std::string_view event, nlohmann::json payload) { send(*emit_, event, payload); }

base::rt::Pool& AppInstanceHost::runtime_handle() { return base::rt::workers(); }

Result<download::DownloadManager> AppInstanceHost::download_manager() {
  // Settings that can't be read never stop a download: no bandwidth limit,
  // the parallel-download slots as they are, no mirror switched off.
  download::DownloadSettings settings;
  if (auto bandwidth = get_bandwidth_limit()) settings.bandwidth_limit = *bandwidth;
  if (auto slots = get_max_concurrent_downloads()) settings.max_concurrent_downloads = *slots;
  settings.disabled_download_mirrors = load_disabled_mirrors();
  return download::create_download_manager(
      download::coalesce_progress(std::make_shared<EmittingDownloadSink>(emit_)), settings, mirror_hosts());
}

instances::LoaderInstaller AppInstanceHost::loader_installer(download::DownloadManager manager) {
  return {std::move(manager), make_install_progress_sink(*emit_)};
}

Result<std::int32_t> AppInstanceHost::default_memory_min() { return get_default_memory_min(); }
Result<std::int32_t> AppInstanceHost::default_memory_max() { return get_default_memory_max(); }

Result<std::optional<std::string>> AppInstanceHost::java_args_for_version(const std::string& game_version) {
  return get_java_args_for_version(game_version);
}

Result<std::optional<std::string>> AppInstanceHost::default_game_args() {
  return get_setting("default_game_args");
}
Result<instances::LaunchHooksConfig> AppInstanceHost::default_launch_hooks() {
  return get_default_launch_hooks();
}
Result<std::optional<std::string>> AppInstanceHost::selected_gpu() { return get_setting("selected_gpu"); }

Result<instances::LaunchAccount> AppInstanceHost::resolve_launch_account(
    std::optional<std::string> instance_username) {
  auto active = auth::get_active_account();
  if (!active) return std::unexpected(std::move(active.error()));
  // Signed-in accounts play as themselves; the instance's name only applies offline.
  if (*active && (*active)->account_type == "microsoft") {
    auto session = auth::microsoft_launch_session(**active, secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  if (*active && (*active)->account_type == "ely_by") {
    auto session = auth::ensure_ely_session(**active, secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  return auth::offline_launch_account(std::move(instance_username), *active);
}

Result<std::optional<std::string>> AppInstanceHost::ensure_authlib_injector() {
  return auth::authlib_injector_jvm_arg();
}

std::unique_ptr<instances::GameSessionGuard> AppInstanceHost::game_session_guard() {
  return std::make_unique<CountingSessionGuard>();
}

bool AppInstanceHost::on_game_started() {
  // Without a main window nothing is hidden or closed for the game.
  log::debug("corvane_lib::tray", "No main window: keeping the launcher as it is (game started)");
  return false;
}

void AppInstanceHost::on_game_stopped() {
  log::debug("corvane_lib::tray", "Not showing window - was not hidden for game (user manually minimized)");
}

void AppInstanceHost::set_now_playing(const instances::Instance& instance) {
  push_activity(instance.id,
                PeerActivity{.modpack_name = instance.name,
                             .mc_version = instance.version,
                             .loader = std::string(db::to_string(instance.loader)),
                             .server_address = server_address_from_game_args(instance.game_args)});
}

void AppInstanceHost::clear_now_playing(const std::string& instance_id) { remove_activity(instance_id); }

base::Status AppInstanceHost::apply_game_settings(std::filesystem::path instance_dir) {
  return app::apply_game_settings(instance_dir);
}

base::Status AppInstanceHost::capture_game_settings(std::filesystem::path instance_dir) {
  return app::capture_game_settings(instance_dir);
}

void AppInstanceHost::handle_server_output(std::string instance_id, std::string line) {
  server::handle_server_output(instance_id, line);
}
void AppInstanceHost::register_server(std::string instance_id) { server::get_or_create_console(instance_id); }
void AppInstanceHost::register_server_stdin(std::string instance_id, instances::ServerStdin stdin_handle) {
  server::register_stdin(instance_id, std::move(stdin_handle));
}
void AppInstanceHost::mark_server_stopped(std::string instance_id) { server::mark_stopped(instance_id); }
void AppInstanceHost::mark_server_stopped_blocking(const std::string& instance_id) {
  server::mark_stopped_blocking(instance_id);
}
void AppInstanceHost::unregister_server(std::string instance_id) { server::unregister_console(instance_id); }

instances::CommandOutcome AppInstanceHost::send_server_command(std::string instance_id, std::string command) {
  // The reply of an RCON command stays in the console; the caller only learns the way and the outcome.
  server::CommandResult sent = server::send_command(instance_id, command);
  return {std::move(sent.method), std::move(sent.error), sent.success};
}

void AppInstanceHost::start_server_metrics(std::string instance_id, std::uint32_t pid) {
  server::start_metrics_collection(std::move(instance_id), pid);
}
void AppInstanceHost::collect_server_metrics(std::string instance_id) {
  server::collect_server_metrics(std::move(instance_id));
}
void AppInstanceHost::stop_server_metrics(std::string instance_id) {
  server::stop_metrics_collection(std::move(instance_id));
}
void AppInstanceHost::disconnect_rcon(std::string instance_id) { server::rcon_auto_disconnect(instance_id); }

std::expected<std::uint64_t, std::string> AppInstanceHost::prepare_server_client_mods(
    std::filesystem::path mods_dir) {
  return app::prepare_server_client_mods(mods_dir);
}

nlohmann::json AppInstanceHost::crash_problems(const std::string& instance_id,
                                               const std::filesystem::path& instance_dir,
                                               std::chrono::system_clock::time_point started_at,
                                               const std::string& recent_output) {
  return analyze_crash(instance_id, instance_dir, started_at, recent_output);
}

}  // namespace corvane::app
