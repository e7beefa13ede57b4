// SPDX-License-Identifier: MIT
#include <fmt/format.h>

#include <filesystem>

#include "clone.hpp"
#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/settings/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

// The files of a dedicated server that a client has no use for.
constexpr std::string_view CONVERSION_SERVER_FILES[] = {"server.properties",   "eula.txt", "banned-ips.json",
                                                        "banned-players.json", "ops.json", "whitelist.json",
                                                        "usercache.json"};

void progress(base::events::EventSink& events, std::string_view stage, std::string_view message) {
  base::events::emit<ConversionProgressEvent>(events,
                                              {std::nullopt, std::string(message), std::string(stage)});
}

// Mods switched off with the ".disabled" ending get their names back.
Status reenable_disabled_mods(const fs::path& mods) {
  std::error_code ec;
  if (!fs::exists(mods, ec) || ec) return {};
  fs::directory_iterator it(mods, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.size() < 9 || !name.ends_with(".disabled")) continue;
    while (name.ends_with(".disabled")) name.resize(name.size() - 9);
    std::error_code ignored;
    fs::rename(it->path(), mods / name, ignored);
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, mods.string()));
  return {};
}

// In place, the client's row becomes a server's; the RCON port is the next one.
Status write_server_type(const std::string& id, std::int32_t port) {
  return db::run_db([&](db::Connection& conn) -> Status {
    auto updated = conn.execute(
        "UPDATE instances SET instance_type = 'server', port = ?2, rcon_enabled = 0, rcon_port = ?3, "
        "updated_at = ?4 WHERE id = ?1",
        id, port, static_cast<std::int64_t>(port) + 1, now_text());
    if (!updated) return std::unexpected(std::move(updated.error()));
    return {};
  });
}

// The server side of the client's loader: the game's own server jar, the
// Fabric or Quilt server installer, or the Forge/NeoForge loader installer.
Status install_server_loader(base::events::EventSink& events, const Instance& client, const fs::path& folder,
                             const std::string& target_id, const download::DownloadManager& downloads,
                             const base::rt::CancellationToken& cancel) {
  if (client.loader == LoaderType::Vanilla) return copy_shared_server_jar(client.version, folder);
  const LoaderTarget target{target_id, folder, client.version, client.loader, client.loader_version, true};
  return install_loader_for(target, events, downloads, cancel, [&]() -> Result<fs::path> {
    if (client.java_path) return base::java_program_path(*client.java_path);
    const game::AdoptiumSource source{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}};
    return game::ensure_java_for_version(client.version, downloads, cancel, target_id, source);
  });
}

}  // namespace

Result<Instance> convert_to_server(const ServerConversionRoles& roles, std::string_view id_view,
                                   std::optional<std::int32_t> port_arg, bool copy_mode) {
  const std::string id(id_view);
  base::log::info(kLog, "Converting client instance {} to server (keep_original={})", id, copy_mode);
  auto client = read_instance_by_id(id);
  if (!client) return client;
  if (client->is_server())
    return std::unexpected(LauncherError::invalid_config("Instance is already a server"));
  if (auto idle = db::ensure_not_busy(client->status, "конвертацией"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }

  progress(roles.events, "preparing", "Preparing conversion...");
  const std::int32_t port = port_arg.value_or(kDefaultServerPort);
  std::uint64_t disabled = 0;
  // The server's folder: the client's own in place, the clone's in copy mode.
  auto prepare = [&](const Instance& target) -> Status {
    const fs::path folder = target.dir;
    progress(roles.events, "directories", "Creating server directories...");
    for (const char* sub : {"world", "plugins"}) {
      std::error_code ec;
      fs::create_directories(folder / sub, ec);
      if (ec)
        return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(folder / sub)));
    }

    progress(roles.events, "loader",
             fmt::format("Устанавливаем серверные файлы ({})...", loader_display_name(client->loader)));
    auto downloads = roles.downloads.download_manager();
    if (!downloads) return std::unexpected(std::move(downloads.error()));
    // This conversion's own token: nobody else can cancel it.
    const base::rt::CancellationToken cancel;
    if (auto files = game::install_version_files(client->version, true, *downloads, cancel); !files) {
      return files;
    }
    if (auto loader = install_server_loader(roles.events, *client, folder, target.id, *downloads, cancel);
        !loader) {
      return loader;
    }

    progress(roles.events, "eula", "Creating EULA file...");
    if (auto eula = create_eula_file(folder); !eula) {
      const LauncherError& e = eula.error();
      return std::unexpected(LauncherError::io_error(
          e.io.kind,
          fmt::format("IO error: {}", e.kind == base::ErrorKind::Io ? e.io.message : e.display())));
    }

    progress(roles.events, "properties", "Creating server.properties...");
    const fs::path properties = folder / "server.properties";
    std::error_code exists_ec;
    if (!fs::exists(properties, exists_ec) || exists_ec) {
      const std::string text = server_properties_text(port, "#Created by Corvane conversion",
                                                      fmt::format("Converted from {} modpack", client->name));
      if (auto written = base::write_file_atomic(properties, text); !written) return written;
    }

    progress(roles.events, "mods", "Scanning mods for client-only detection...");
    if (auto prepared = roles.client_mods.prepare_server_client_mods(folder / "mods"); prepared) {
      disabled = *prepared;
    } else {
      base::log::warn(kLog, "Failed to scan client-only mods: {}", prepared.error());
    }
    return {};
  };

  std::string target_id = id;
  if (copy_mode) {
    auto server = clone_instance(
        *client, {.progress = [&](std::string_view stage,
                                  std::string_view message) { progress(roles.events, stage, message); },
                  .shape =
                      [&](Instance& clone) {
                        clone.name = fmt::format("{} (Server)", client->name);
                        clone.instance_type = InstanceType::Server;
                        clone.port = port;
                        clone.rcon_enabled = false;
                        clone.rcon_port = port + 1;
                        clone.rcon_password.reset();
                      },
                  .prepare = prepare,
                  .database_message = "Creating server instance..."});
    if (!server) return std::unexpected(std::move(server.error()));
    target_id = server->id;
    base::events::emit<InstanceCreatedEvent>(roles.events, {server->id, server->name});
  } else {
    if (auto prepared = prepare(*client); !prepared) return std::unexpected(std::move(prepared.error()));
    progress(roles.events, "database", "Updating instance type...");
    if (auto written = write_server_type(id, port); !written)
      return std::unexpected(std::move(written.error()));
  }
  base::events::emit<ConversionProgressEvent>(roles.events, {disabled, "Conversion complete!", "complete"});
  if (copy_mode) {
    base::log::info(kLog,
                    "Client instance {} converted to new server instance {}. {} client-only mods disabled.",
                    id, target_id, disabled);
  } else {
    base::log::info(kLog, "Instance {} converted to server. {} client-only mods disabled.", id, disabled);
  }
  return read_instance_by_id(target_id);
}

Result<Instance> convert_to_client(base::events::EventSink& events, std::string_view id_view,
                                   std::string_view new_name) {
  const std::string id(id_view);
  if (auto named = check_instance_name(new_name); !named) return std::unexpected(std::move(named.error()));
  base::log::info(kLog, "Converting server instance {} to new client '{}'", base::capped_echo(id), new_name);
  auto server = read_instance_by_id(id);
  if (!server) return server;
  if (!server->is_server())
    return std::unexpected(LauncherError::invalid_config("Instance is already a client"));
  if (auto idle = db::ensure_not_busy(server->status, "конвертацией"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }

  auto client = clone_instance(
      *server, {.progress = [&](std::string_view stage,
                                std::string_view message) { progress(events, stage, message); },
                .shape =
                    [&](Instance& clone) {
                      clone.name = std::string(new_name);
                      clone.instance_type = InstanceType::Client;
                      clone.port.reset();
                      clone.rcon_enabled = false;
                      clone.rcon_port.reset();
                      clone.rcon_password.reset();
                      clone.username.reset();
                      clone.auto_restart = false;
                      clone.backup_enabled.reset();
                      clone.isolated_settings = false;
                    },
                .prepare = [](const Instance& clone) -> Status {
                  const fs::path folder = clone.dir;
                  for (std::string_view file : CONVERSION_SERVER_FILES) {
                    std::error_code ignored;
                    fs::remove(folder / file, ignored);
                  }
                  std::error_code ignored;
                  fs::remove_all(folder / "plugins", ignored);
                  return reenable_disabled_mods(folder / "mods");
                },
                .database_message = "Creating client instance...",
                .enable_all_mods = true});
  if (!client) return std::unexpected(std::move(client.error()));
  const std::string& new_id = client->id;
  progress(events, "complete", "Conversion complete!");
  base::events::emit<InstanceCreatedEvent>(events, {new_id, std::string(new_name)});
  base::log::info(kLog, "Server {} converted to new client instance {}", id, new_id);
  return read_instance_by_id(new_id);
}

}  // namespace corvane::instances
