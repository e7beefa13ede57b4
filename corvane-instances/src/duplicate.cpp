// SPDX-License-Identifier: MIT
#include "corvane/instances/duplicate.hpp"

#include <filesystem>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/folder_copy.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

void progress(InstanceHost& host, std::string_view stage, std::string_view message) {
  host.emit("duplication-progress", nlohmann::json{{"stage", stage}, {"message", message}});
}

// The source's values with the copy's own id, name, folder and time; status,
// play time and share mode start afresh, the other columns keep their defaults.
constexpr std::string_view kInsertInstance =
    "INSERT INTO instances (id, name, game_type, version, loader, loader_version, instance_type, "
    "java_version, java_path, memory_min, memory_max, java_args, game_args, dir, port, rcon_enabled, "
    "rcon_port, rcon_password, username, status, auto_restart, total_playtime, notes, backup_enabled, "
    "isolated_settings, created_at, updated_at, launch_hooks, share_mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
    "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, 'stopped', ?20, 0, ?21, ?22, ?23, ?24, "
    "?24, ?25, 'default')";

// Each copy: ?1 the new id, ?2 the time, ?3 the source id. The user's pin of
// a mod version goes with the mod, so the copy keeps its mods where they were.
constexpr std::string_view kCopyMods =
    "INSERT INTO mods (instance_id, slug, mod_id, name, version, minecraft_version, source, source_id, "
    "project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, description, author, "
    "icon_url, client_side, server_side, latest_version, latest_version_id, update_available, "
    "update_checked_at, latest_changelog, version_id, version_pinned, installed_at, updated_at) "
    "SELECT ?1, slug, mod_id, name, version, minecraft_version, source, source_id, project_url, "
    "download_url, file_name, file_hash, file_size, enabled, auto_update, description, author, icon_url, "
    "client_side, server_side, latest_version, latest_version_id, update_available, update_checked_at, "
    "latest_changelog, version_id, version_pinned, ?2, ?2 FROM mods WHERE instance_id = ?3";

#define CORVANE_COPY_PACKS(table, extra)                                                                  \
  "INSERT INTO " table                                                                                    \
  " (instance_id, is_global, slug, name, version, minecraft_version, source, source_id, project_url, "    \
  "download_url, file_name, file_hash, file_size, enabled, auto_update, description, author, "            \
  "icon_url, " extra                                                                                      \
  ", version_id, latest_version, latest_version_id, update_available, update_checked_at, "                \
  "latest_changelog, installed_at, updated_at) SELECT ?1, 0, slug, name, version, minecraft_version, "    \
  "source, source_id, project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, " \
  "description, author, icon_url, " extra                                                                 \
  ", version_id, latest_version, latest_version_id, update_available, update_checked_at, "                \
  "latest_changelog, ?2, ?2 FROM " table " WHERE instance_id = ?3 AND is_global = 0"

constexpr std::string_view kCopyResourcePacks = CORVANE_COPY_PACKS("resourcepacks", "resolution");
constexpr std::string_view kCopyShaderPacks = CORVANE_COPY_PACKS("shaderpacks", "features");
#undef CORVANE_COPY_PACKS

Status write_duplicate_rows(db::Connection& conn, const Instance& source, const std::string& new_id,
                            const std::string& new_name, const fs::path& new_dir, const std::string& now) {
  return db::with_transaction(conn, [&](db::Connection& tx) -> Status {
    auto inserted =
        tx.execute(kInsertInstance, new_id, new_name, db::to_string(source.game_type), source.version,
                   db::to_string(source.loader), source.loader_version, to_string(source.instance_type),
                   source.java_version, source.java_path, source.memory_min, source.memory_max,
                   source.java_args, source.game_args, new_dir.string(), source.port, source.rcon_enabled,
                   source.rcon_port, source.rcon_password, source.username, source.auto_restart, source.notes,
                   source.backup_enabled, source.isolated_settings, now, source.launch_hooks);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    for (const auto sql : {kCopyMods, kCopyResourcePacks, kCopyShaderPacks}) {
      auto copied = tx.execute(sql, new_id, now, source.id);
      if (!copied) return std::unexpected(std::move(copied.error()));
    }
    return {};
  });
}

}  // namespace

Result<Instance> duplicate_instance(std::string_view source_id, const std::string& new_name,
                                    InstanceHost& host) {
  base::log::info(kLog, "Duplicating instance {} as '{}'", source_id, new_name);
  auto source = read_instance_by_id(source_id);
  if (!source) return std::unexpected(std::move(source.error()));
  if (auto idle = db::ensure_not_busy(source->status, "копированием"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }

  progress(host, "copying", "Copying instance files...");
  const std::string new_id = base::gen_short_id(12);
  const fs::path new_dir = base::instances_dir() / new_id;
  if (auto copied = copy_instance_folder(source->dir, new_dir); !copied) {
    return std::unexpected(std::move(copied.error()));
  }

  progress(host, "database", "Registering duplicate...");
  const std::string now = now_text();
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  if (auto written = write_duplicate_rows(**conn, *source, new_id, new_name, new_dir, now); !written) {
    return std::unexpected(std::move(written.error()));
  }

  progress(host, "complete", "Duplication complete!");
  host.emit("instance-created", nlohmann::json{{"id", new_id}, {"name", new_name}});
  base::log::info(kLog, "Instance {} duplicated as {}", source_id, new_id);
  return read_instance_by_id(new_id);
}

}  // namespace corvane::instances
