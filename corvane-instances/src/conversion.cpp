// SPDX-License-Identifier: MIT
#include <fmt/format.h>

#include <filesystem>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/folder_copy.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/store.hpp"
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

}  // namespace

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
