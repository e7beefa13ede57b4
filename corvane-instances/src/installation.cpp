// SPDX-License-Identifier: MIT
#include "corvane/instances/installation.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <system_error>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/loader_install.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/server/install.hpp"
#include "corvane/settings/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::rt::CancellationToken;

constexpr std::string_view kEulaAddress = "https://aka.ms/MinecraftEULA";

std::string loader_suffix(LoaderType loader) {
  if (loader == LoaderType::Vanilla) return {};
  return fmt::format(" + {} installer", loader_display_name(loader));
}

// One UPDATE of the row, `updated_at` stamped; the outcome is not reported.
template <class... A>
void write_state(std::string_view sql, const std::string& id, const A&... values) {
  const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
  (void)base::rt::run_blocking([&]() -> base::Status {
    auto conn = db::get_pooled_conn();
    if (!conn) return {};
    (void)(*conn)->execute(sql, id, now, values...);
    return {};
  });
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

Result<fs::path> install_java_branch(const Instance& instance, base::events::EventSink& events,
                                     const download::DownloadManager& downloads,
                                     const CancellationToken& cancel, const std::string& operation_id,
                                     const std::atomic<bool>& game_files_done) {
  if (cancel.is_cancelled()) return std::unexpected(base::LauncherError::operation_cancelled());
  fs::path java;
  if (instance.java_path) {
    auto own = base::java_program_path(*instance.java_path);
    if (!own) return std::unexpected(std::move(own.error()));
    java = std::move(*own);
  } else {
    const game::AdoptiumSource source{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}};
    auto found = game::ensure_java_for_version(instance.version, downloads, cancel, operation_id, source);
    if (!found) return std::unexpected(std::move(found.error()));
    java = std::move(*found);
  }
  log::info(kInstallationLogTarget, "Java installed at: {}", base::path_to_string_lossy(java));
  const std::string message =
      game_files_done.load() ? std::string("Java установлена ✓")
                             : fmt::format("Java установлена ✓ · загрузка Minecraft {}…", instance.version);
  emit_install_progress(events, instance.id, "minecraft", message);
  return java;
}

Status install_game_files_branch(const Instance& instance, base::events::EventSink& events,
                                 const download::DownloadManager& downloads, const CancellationToken& cancel,
                                 std::atomic<bool>& game_files_done) {
  if (cancel.is_cancelled()) return std::unexpected(base::LauncherError::operation_cancelled());
  emit_install_progress(events, instance.id, "minecraft",
                        fmt::format("Загрузка Minecraft {}...", instance.version));
  set_installation_step(instance.id, "minecraft");
  if (auto done = game::install_version_files(instance.version, instance.is_server(), downloads, cancel);
      !done) {
    return done;
  }
  log::info(kInstallationLogTarget, "Minecraft {} installed", instance.version);
  game_files_done.store(true);
  return {};
}

}  // namespace

std::string_view loader_display_name(LoaderType loader) {
  switch (loader) {
    case LoaderType::Vanilla: return "Vanilla";
    case LoaderType::Forge: return "Forge";
    case LoaderType::NeoForge: return "NeoForge";
    case LoaderType::Fabric: return "Fabric";
    case LoaderType::Quilt: return "Quilt";
  }
  return "Vanilla";
}

Status install_loader_for(const LoaderTarget& target, base::events::EventSink& events,
                          const download::DownloadManager& downloads, const CancellationToken& cancel,
                          const JavaSource& java) {
  if (target.is_server && (target.loader == LoaderType::Fabric || target.loader == LoaderType::Quilt)) {
    auto runtime = java();
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    const auto kind =
        target.loader == LoaderType::Fabric ? game::ServerLoaderType::Fabric : game::ServerLoaderType::Quilt;
    auto installed =
        server::install_server(target.dir, target.game_version, kind, target.loader_version, *runtime);
    if (!installed) return std::unexpected(server::to_invalid_config(installed.error()));
    return {};
  }
  const game::LoaderInstaller installer{downloads, install_progress_events(events)};
  auto installed = game::install_loader(target.instance_id, target.game_version, target.loader,
                                        target.loader_version, target.is_server, installer, cancel);
  if (!installed) return std::unexpected(std::move(installed.error()));
  return {};
}

Status install_loader_for(const Instance& instance, base::events::EventSink& events,
                          const download::DownloadManager& downloads, const CancellationToken& cancel,
                          const fs::path& java) {
  const LoaderTarget target{
      instance.id,         instance.dir, instance.version, instance.loader, instance.loader_version,
      instance.is_server()};
  return install_loader_for(target, events, downloads, cancel, [&]() -> Result<fs::path> { return java; });
}

Status install_instance(Instance instance, base::events::EventSink& events, Downloads& downloads_role,
                        CancellationToken cancel, std::string operation_id) {
  if (auto named = check_version_pair(instance.version, instance.loader_version); !named) return named;
  auto manager = downloads_role.download_manager();
  if (!manager) return std::unexpected(std::move(manager.error()));
  const download::DownloadManager downloads = manager->for_operation(operation_id, instance.id, cancel);
  if (cancel.is_cancelled()) return std::unexpected(base::LauncherError::operation_cancelled());
  set_installation_step(instance.id, "java");

  if (instance.loader != LoaderType::Vanilla &&
      base::trim_unicode(instance.loader_version.value_or("")).empty()) {
    if (auto latest = game::latest_loader_version(instance.version, instance.loader)) {
      // The answer of a loader's server is stored and names files later on.
      if (auto named = base::validate_loader_version(*latest); !named) return named;
      set_loader_version(instance.id, *latest);
      instance.loader_version = std::move(*latest);
    } else {
      log::warn(kInstallationLogTarget, "Could not resolve the latest loader version: {}",
                latest.error().display());
    }
  }

  const std::string suffix = loader_suffix(instance.loader);
  emit_install_progress(events, instance.id, "java", fmt::format("Загрузка Java + Minecraft{}...", suffix));
  log::info(kInstallationLogTarget, "Starting PARALLEL download: Java + Minecraft {}{} for instance {}",
            instance.version, suffix, instance.id);

  // The Java branch runs on a worker while this thread fetches the game
  // files; both always run to their end before either result is looked at.
  std::atomic<bool> game_files_done{false};
  auto java_future = base::rt::spawn([&] {
    return install_java_branch(instance, events, downloads, cancel, operation_id, game_files_done);
  });
  Status game_files = install_game_files_branch(instance, events, downloads, cancel, game_files_done);
  Result<fs::path> java = java_future.get();
  if (!game_files) return game_files;
  if (!java) return std::unexpected(std::move(java.error()));

  if (cancel.is_cancelled()) return std::unexpected(base::LauncherError::operation_cancelled());
  log::info(kInstallationLogTarget, "Parallel download completed: Java + Minecraft");

  const fs::path dir = instance.dir;
  if (instance.is_server() && instance.loader == LoaderType::Vanilla) {
    const fs::path target = dir / "server.jar";
    if (auto copied = copy_shared_server_jar(instance.version, dir); !copied) return copied;
    log::info(kInstallationLogTarget, "Vanilla server.jar copied to instance dir: {}",
              base::path_to_string_lossy(target));
  }

  if (instance.loader != LoaderType::Vanilla) {
    set_installation_step(instance.id, "loader");
    const std::string_view name = loader_display_name(instance.loader);
    emit_install_progress(events, instance.id, "loader", fmt::format("Установка {}...", name));
    log::info(kInstallationLogTarget, "Installing loader: {}", name);
    if (auto installed = install_loader_for(instance, events, downloads, cancel, *java); !installed) {
      return installed;
    }
    log::info(kInstallationLogTarget, "Loader installed");
  }

  if (instance.is_server()) {
    if (auto files = ensure_server_files(dir, instance.port, instance.name); !files) return files;
  }
  emit_install_progress(events, instance.id, "complete", "");
  log::info(kInstallationLogTarget, "Instance {} installation completed", instance.id);
  return {};
}

Status copy_shared_server_jar(std::string_view version, const fs::path& dir) {
  auto shared = base::server_jar_path(version);
  if (!shared) return std::unexpected(std::move(shared.error()));
  const fs::path& source = *shared;
  std::error_code ec;
  fs::copy_file(source, dir / "server.jar", fs::copy_options::overwrite_existing, ec);
  if (!ec) return {};
  return std::unexpected(base::LauncherError::invalid_config(
      fmt::format("Не удалось скопировать server.jar в директорию экземпляра: {}",
                  base::LauncherError::from_error_code(ec, base::path_to_string_lossy(source)).io.message)));
}

Status create_eula_file(const fs::path& folder) {
  const fs::path eula = folder / "eula.txt";
  if (path_exists(eula)) return {};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const std::string text = fmt::format(
      "#By changing the setting below to TRUE you are indicating your agreement to our EULA ({}).\n"
      "#{:%a %b %d %H:%M:%S} UTC {:%Y}\n"
      "eula=false\n",
      kEulaAddress, utc, utc);
  return base::write_file_atomic(eula, text);
}

std::string default_server_properties(std::int32_t port, std::string_view name) {
  return server_properties_text(port, "#Created by Corvane", fmt::format("Corvane server: {}", name));
}

std::string server_properties_text(std::int32_t port, std::string_view comment, std::string_view motd) {
  return fmt::format(
      "#Minecraft server properties\n"
      "{3}\n"
      "server-port={0}\n"
      "enable-query=false\n"
      "query.port={0}\n"
      "motd={1}\n"
      "max-players=20\n"
      "pvp=true\n"
      "difficulty=easy\n"
      "gamemode=survival\n"
      "online-mode=true\n"
      "enable-rcon=false\n"
      "rcon.password=\n"
      "rcon.port={2}\n"
      "spawn-protection=16\n"
      "view-distance=10\n"
      "simulation-distance=10\n",
      port, motd, static_cast<std::int64_t>(port) + 1, comment);
}

Status ensure_server_files(const fs::path& folder, std::optional<std::int32_t> port, std::string_view name) {
  const std::int32_t server_port = port.value_or(kDefaultServerPort);
  if (auto eula = create_eula_file(folder); !eula) return eula;
  const fs::path properties = folder / "server.properties";
  if (path_exists(properties)) return {};
  return base::write_file_atomic(properties, default_server_properties(server_port, name));
}

void set_installation_step(const std::string& id, std::string_view step) {
  write_state("UPDATE instances SET updated_at = ?2, installation_step = ?3 WHERE id = ?1", id, step);
}

void set_loader_version(const std::string& id, std::string_view version) {
  write_state("UPDATE instances SET updated_at = ?2, loader_version = ?3 WHERE id = ?1", id, version);
}

}  // namespace corvane::instances
