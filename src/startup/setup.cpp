// SPDX-License-Identifier: MIT
#include "startup/setup.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "corvane/accounts/legacy_accounts.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/catalog/cache/api_cache.hpp"
#include "corvane/catalog/curseforge/identify.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/diagnostics/commands.hpp"
#include "corvane/diagnostics/error_reporter.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/logs/patterns.hpp"
#include "corvane/mods/declared_manifest.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/server/events.hpp"
#include "corvane/settings/secrets.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/storage/launcher_logs.hpp"
#include "corvane/storage/storage.hpp"
#include "corvane/updates/events.hpp"
#include "corvane/updates/launch_request.hpp"
#include "handle/events.hpp"
#include "hosts/roles.hpp"
#include "startup/exit.hpp"
#include "startup/logging.hpp"
#include "startup/tray.hpp"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
constexpr std::string_view kTarget = "corvane_lib";
constexpr std::uint64_t kLogMaxAgeDays = 7;
constexpr auto kStalePartAge = std::chrono::seconds(86400);

HookList& setup_tasks() {
  static HookList tasks;
  return tasks;
}

// Age of an entry by its last modification; none when it can't be read.
std::optional<std::chrono::seconds> age_of(const fs::directory_entry& entry) {
  std::error_code ec;
  const auto modified = entry.last_write_time(ec);
  if (ec) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - modified);
}

void start_background_tasks() {
  catalog::start_response_cache_cleanup();
  base::rt::spawn([] {
    auto removed = base::rt::run_blocking([] { return storage::cleanup_old_logs(kLogMaxAgeDays); });
    if (!removed) log::warn(kTarget, "Failed to cleanup old logs: {}", removed.error().display());
  });
  base::rt::spawn([] {
    auto removed =
        base::rt::run_blocking([] { return diagnostics::cleanup_old_reports(diagnostics::reports_dir()); });
    if (!removed) log::warn(kTarget, "Failed to cleanup old error reports: {}", removed.error().display());
  });
}

void start_database_tasks() {
  base::rt::spawn([] {
    auto tested = base::rt::run_blocking([] { return settings::secrets_store().init_secrets_backend(); });
    settings::StorageTestResult result;
    if (tested) {
      result = *tested;
    } else {
      result = {false, "unknown", fmt::format("Task failed: {}", tested.error().display()), 0};
    }
    if (!result.success) log::error(kTarget, "Secure storage test FAILED: {}", result.message);
  });
  base::rt::spawn([] { (void)base::rt::run_blocking(cleanup_stale_parts); });
  // Nothing waits for this: the page lists accounts again once it is done.
  base::rt::spawn([] {
    if (auto migrated = accounts::migrate_legacy_accounts(settings::secrets_store()); !migrated)
      log::warn(kTarget, "Не удалось перенести аккаунт старой схемы: {}", migrated.error().display());
  });
  // New instances install from the cached version list, so it is filled
  // before the page asks for it.
  base::rt::spawn([] {
    if (auto cached = game::fetch_minecraft_version_manifest(); !cached)
      log::warn(kTarget, "Failed to cache Minecraft versions: {}", cached.error().display());
  });
  for (auto& task : setup_tasks().snapshot()) base::rt::spawn(std::move(task));
}

// The requests this start was given: modpack files among the arguments, and
// links of the program's scheme.
void hand_over_start_requests(const std::vector<std::string>& args) {
  std::vector<updates::LaunchRequest> requests;
  std::vector<std::string> links;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (updates::is_app_link(args[i])) {
      links.push_back(args[i]);
    } else if (auto request = updates::parse_launch_request(args[i])) {
      requests.push_back(std::move(*request));
    }
  }
  for (const auto& link : links) {
    if (auto request = updates::parse_launch_request(link)) requests.push_back(std::move(*request));
  }
  for (auto& request : requests) updates::handle_launch_request(std::move(request));
}

}  // namespace

std::expected<fs::path, std::string> resolve_data_dir() {
  fs::path root;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    root = fs::path(home) / ".local" / "share";
  } else {
    return std::unexpected(std::string("neither XDG_DATA_HOME nor HOME is set"));
  }
  return root / platform::shell::kIdentifier;
}

void add_setup_task(std::function<void()> task) { setup_tasks().add(std::move(task)); }

void connect_libraries(ChildMap& children) { connect_instances(children); }

void connect_app_events(AppHandle* app) {
  set_app_event_emitter([app](std::string_view event, std::string payload_json) {
    // An event the page can't take is lost; the work that sent it goes on.
    (void)app->emit(event, std::move(payload_json));
  });
}

std::expected<void, std::string> setup(AppHandle* app, const SetupOptions& options) {
  const fs::path& data_dir = options.data_dir;
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", data_dir.string(), ec.message()));
  if (auto based = base::init_base_dir(data_dir); !based) return std::unexpected(based.error().display());

  set_app_handle(app);
  connect_app_events(app);
  updates::init(app_event_sink().get());
  diagnostics::init(storage::current_log_file);
  catalog::curseforge::set_mod_id_reader([](const fs::path& jar) -> std::optional<std::string> {
    auto manifest = mods::read_jar_manifest(jar);
    return manifest ? manifest->id : std::nullopt;
  });
  // The server consoles, RCON and the metrics send their events through the
  // application from the start on.
  server::init(app_event_sink());
  set_log_line_handler([](const LogLineEvent& line) { emit_app_event(kLogLineEvent, line.to_json()); });
  init_logging(data_dir);
  start_background_tasks();

  const std::string db_path = (data_dir / "launcher.db").string();
  if (!db::set_database_path(db_path)) return std::unexpected(std::string("failed to set DB path"));
  if (auto ready = db::init_database(db_path); !ready) return std::unexpected(ready.error().display());
  log::info(kTarget, "Launcher initialized. Base dir: {}", data_dir.string());
  log::info(kTarget, "Database path: {}", db_path);

  settings::init_secrets_store(settings::default_secrets_options(data_dir));
  logs::set_docs_setting_reader(settings::stored_setting_reader());
  start_database_tasks();

  if (options.init_tray) {
    if (auto tray = options.init_tray(); !tray)
      log::warn(kTarget, "Failed to initialize system tray: {}", tray.error());
  }
  instances::watch_adopted_games();
  // Play time is counted from here on and written one last time at exit.
  instances::start_playtime_tracking();
  add_shutdown_work([] { instances::write_playtime_now(); });
  if (auto* window = app->main_window(); window && window->exists()) schedule_show_fallback(app);
  hand_over_start_requests(options.args);
  return {};
}

void cleanup_stale_parts() {
  std::error_code ec;
  fs::directory_iterator it(base::cache_dir(), ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".part") continue;
    auto age = age_of(*it);
    if (!age || *age <= kStalePartAge) continue;
    log::info("corvane_modpacks::modpacks::install", "Cleaning stale .part file: {}", it->path().string());
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
}

}  // namespace corvane::app
