// SPDX-License-Identifier: MIT
#include <fmt/format.h>

#include <filesystem>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/folder_copy.hpp"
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

void progress(const SharedHost& host, std::string_view stage, std::string_view message) {
  host->emit("conversion-progress", {{"stage", stage}, {"message", message}});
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

// The values of the client that a conversion writes into the server's row.
struct ServerConversionRows {
  std::string target_id;
  std::string server_name;
  std::string target_dir;
  const Instance* client = nullptr;
  std::int32_t port = 0;
  bool copy_mode = false;
};

// In place one UPDATE; in copy mode the new row and copies of the client's
// mod and (non-global) pack rows, in one transaction.
Status write_server_conversion_rows(const ServerConversionRows& rows) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  const std::string now = now_text();
  const std::int64_t rcon_port = static_cast<std::int64_t>(rows.port) + 1;
  if (!rows.copy_mode) {
    auto updated = (*conn)->execute(
        "UPDATE instances SET instance_type = 'server', port = ?2, rcon_enabled = 0, rcon_port = ?3, "
        "updated_at = ?4 WHERE id = ?1",
        rows.target_id, rows.port, rcon_port, now);
    if (!updated) return std::unexpected(std::move(updated.error()));
    return {};
  }
  const Instance& c = *rows.client;
  return db::with_transaction(**conn, [&](db::Connection& db) -> Status {
    auto inserted = db.execute(
        "INSERT INTO instances (id, name, game_type, version, loader, loader_version, instance_type, "
        "java_version, java_path, memory_min, memory_max, java_args, game_args, launch_hooks, dir, port, "
        "rcon_enabled, rcon_port, rcon_password, username, status, auto_restart, total_playtime, notes, "
        "backup_enabled, isolated_settings, share_mode, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
        "?6, 'server', ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 0, ?16, NULL, ?17, 'stopped', ?18, 0, ?19, "
        "?20, ?21, 'default', ?22, ?22)",
        rows.target_id, rows.server_name, db::to_string(c.game_type), c.version, db::to_string(c.loader),
        c.loader_version, c.java_version, c.java_path, c.memory_min, c.memory_max, c.java_args, c.game_args,
        c.launch_hooks, rows.target_dir, rows.port, rcon_port, c.username, c.auto_restart, c.notes,
        c.backup_enabled, c.isolated_settings, now);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    auto mods = db.execute(
        "INSERT INTO mods (instance_id, slug, mod_id, name, version, minecraft_version, source, source_id, "
        "project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, description, "
        "author, icon_url, client_side, server_side, latest_version, latest_version_id, update_available, "
        "update_checked_at, latest_changelog, version_id, installed_at, updated_at) SELECT ?1, slug, mod_id, "
        "name, version, minecraft_version, source, source_id, project_url, download_url, file_name, "
        "file_hash, file_size, enabled, auto_update, description, author, icon_url, client_side, "
        "server_side, latest_version, latest_version_id, update_available, update_checked_at, "
        "latest_changelog, version_id, ?3, ?3 FROM mods WHERE instance_id = ?2",
        rows.target_id, c.id, now);
    if (!mods) return std::unexpected(std::move(mods.error()));
    for (const auto& [table, extra] :
         {std::pair{"resourcepacks", "resolution"}, std::pair{"shaderpacks", "features"}}) {
      const std::string columns = fmt::format(
          "slug, name, version, minecraft_version, source, source_id, project_url, download_url, file_name, "
          "file_hash, file_size, enabled, auto_update, description, author, icon_url, {}, version_id, "
          "latest_version, latest_version_id, update_available, update_checked_at, latest_changelog",
          extra);
      // Table and column names are fixed texts of this function, never input.
      auto packs = db.execute(
          fmt::format(
              "INSERT INTO {0} (instance_id, {1}, is_global, installed_at, updated_at) SELECT ?1, {1}, "
              "0, ?3, ?3 FROM {0} WHERE instance_id = ?2 AND is_global = 0",
              table, columns),
          rows.target_id, c.id, now);
      if (!packs) return std::unexpected(std::move(packs.error()));
    }
    return {};
  });
}

// The server side of the client's loader: the game's own server jar, the
// Fabric or Quilt server installer, or the Forge/NeoForge loader installer.
Status install_server_loader(const SharedHost& host, const Instance& client, const fs::path& folder,
                             const std::string& target_id, const download::DownloadManager& downloads,
                             const base::rt::CancellationToken& cancel) {
  if (client.loader == LoaderType::Vanilla) return copy_shared_server_jar(client.version, folder);
  const LoaderTarget target{target_id, folder, client.version, client.loader, client.loader_version, true};
  return install_loader_for(target, *host, downloads, cancel, [&]() -> Result<fs::path> {
    if (client.java_path) return fs::path(*client.java_path);
    const game::AdoptiumSource source{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}};
    return game::ensure_java_for_version(client.version, downloads, cancel, target_id, source);
  });
}

}  // namespace

Result<Instance> convert_to_server(const SharedHost& host, std::string_view id_view,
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

  progress(host, "preparing", "Preparing conversion...");
  const std::int32_t port = port_arg.value_or(kDefaultServerPort);
  const std::string server_name = fmt::format("{} (Server)", client->name);
  std::string target_id = id;
  fs::path folder = client->dir;
  if (copy_mode) {
    progress(host, "copying", "Copying instance files...");
    target_id = base::gen_short_id(12);
    folder = base::instances_dir() / target_id;
    auto copied = base::rt::run_blocking([&] { return copy_instance_folder(client->dir, folder); });
    if (!copied) return std::unexpected(std::move(copied.error()));
  }

  progress(host, "directories", "Creating server directories...");
  for (const char* sub : {"world", "plugins"}) {
    std::error_code ec;
    fs::create_directories(folder / sub, ec);
    if (ec)
      return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(folder / sub)));
  }

  progress(host, "loader",
           fmt::format("Устанавливаем серверные файлы ({})...", loader_display_name(client->loader)));
  auto downloads = host->download_manager();
  if (!downloads) return std::unexpected(std::move(downloads.error()));
  // This conversion's own token: nobody else can cancel it.
  const base::rt::CancellationToken cancel;
  if (auto files = game::install_version_files(client->version, true, *downloads, cancel); !files) {
    return std::unexpected(std::move(files.error()));
  }
  if (auto loader = install_server_loader(host, *client, folder, target_id, *downloads, cancel); !loader) {
    return std::unexpected(std::move(loader.error()));
  }

  progress(host, "eula", "Creating EULA file...");
  if (auto eula = create_eula_file(folder); !eula) {
    const LauncherError& e = eula.error();
    return std::unexpected(LauncherError::io_error(
        e.io.kind, fmt::format("IO error: {}", e.kind == base::ErrorKind::Io ? e.io.message : e.display())));
  }

  progress(host, "properties", "Creating server.properties...");
  const fs::path properties = folder / "server.properties";
  std::error_code exists_ec;
  if (!fs::exists(properties, exists_ec) || exists_ec) {
    const std::string text = server_properties_text(port, "#Created by Corvane conversion",
                                                    fmt::format("Converted from {} modpack", client->name));
    if (auto written = base::write_file_atomic(properties, text); !written)
      return std::unexpected(written.error());
  }

  progress(host, "mods", "Scanning mods for client-only detection...");
  std::uint64_t disabled = 0;
  if (auto prepared = host->prepare_server_client_mods(folder / "mods"); prepared) {
    disabled = *prepared;
  } else {
    base::log::warn(kLog, "Failed to scan client-only mods: {}", prepared.error());
  }

  progress(host, "database", copy_mode ? "Creating server instance..." : "Updating instance type...");
  const ServerConversionRows rows{target_id, server_name, base::path_to_string_lossy(folder),
                                  &*client,  port,        copy_mode};
  if (auto written = base::rt::run_blocking([&] { return write_server_conversion_rows(rows); }); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (copy_mode) host->emit("instance-created", {{"id", target_id}, {"name", server_name}});
  host->emit("conversion-progress",
             {{"stage", "complete"}, {"message", "Conversion complete!"}, {"disabled_mods", disabled}});
  if (copy_mode) {
    base::log::info(kLog,
                    "Client instance {} converted to new server instance {}. {} client-only mods disabled.",
                    id, target_id, disabled);
  } else {
    base::log::info(kLog, "Instance {} converted to server. {} client-only mods disabled.", id, disabled);
  }
  return read_instance_by_id(target_id);
}

Result<Instance> convert_to_client(const SharedHost& host, std::string_view id_view,
                                   std::string_view new_name) {
  const std::string id(id_view);
  base::log::info(kLog, "Converting server instance {} to new client '{}'", id, new_name);
  auto server = read_instance_by_id(id);
  if (!server) return server;
  if (!server->is_server())
    return std::unexpected(LauncherError::invalid_config("Instance is already a client"));
  if (auto idle = db::ensure_not_busy(server->status, "конвертацией"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }

  progress(host, "copying", "Copying instance files...");
  const std::string new_id = base::gen_short_id(12);
  const fs::path folder = base::instances_dir() / new_id;
  if (auto copied = copy_instance_folder(server->dir, folder); !copied) {
    return std::unexpected(std::move(copied.error()));
  }
  for (std::string_view file : CONVERSION_SERVER_FILES) {
    std::error_code ignored;
    fs::remove(folder / file, ignored);
  }
  std::error_code ignored;
  fs::remove_all(folder / "plugins", ignored);

  progress(host, "database", "Creating client instance...");
  // Two statements without a transaction: a failed copy of the mod rows
  // leaves the new instance row, as the folder stays too.
  auto written = [&]() -> Status {
    auto conn = db::get_pooled_conn();
    if (!conn) return std::unexpected(std::move(conn.error()));
    const std::string created = now_text();
    auto inserted = (*conn)->execute(
        "INSERT INTO instances (id, name, game_type, version, loader, loader_version, instance_type, "
        "java_version, "
        "java_path, memory_min, memory_max, java_args, game_args, notes, launch_hooks, dir, username, "
        "status, "
        "auto_restart, total_playtime, share_mode, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "'client', ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, NULL, 'stopped', 0, 0, 'default', ?16, ?16)",
        new_id, new_name, db::to_string(server->game_type), server->version, db::to_string(server->loader),
        server->loader_version, server->java_version, server->java_path, server->memory_min,
        server->memory_max, server->java_args, server->game_args, server->notes, server->launch_hooks,
        base::path_to_string_lossy(folder), created);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    auto mods = (*conn)->execute(
        "INSERT INTO mods (instance_id, slug, mod_id, name, version, minecraft_version, source, source_id, "
        "project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, description, "
        "author, "
        "icon_url, client_side, server_side, installed_at, updated_at) SELECT ?1, slug, mod_id, name, "
        "version, "
        "minecraft_version, source, source_id, project_url, download_url, file_name, file_hash, file_size, "
        "1, "
        "auto_update, description, author, icon_url, client_side, server_side, ?3, ?3 FROM mods WHERE "
        "instance_id = ?2",
        new_id, id, now_text());
    if (!mods) return std::unexpected(std::move(mods.error()));
    return {};
  }();
  if (!written) return std::unexpected(std::move(written.error()));

  if (auto renamed = reenable_disabled_mods(folder / "mods"); !renamed) {
    return std::unexpected(std::move(renamed.error()));
  }
  progress(host, "complete", "Conversion complete!");
  host->emit("instance-created", {{"id", new_id}, {"name", new_name}});
  base::log::info(kLog, "Server {} converted to new client instance {}", id, new_id);
  return read_instance_by_id(new_id);
}

}  // namespace corvane::instances
