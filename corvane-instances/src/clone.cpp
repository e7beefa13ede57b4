// SPDX-License-Identifier: MIT
// Cloning an instance: its folder under a new id, then its row and the rows
// of its own mods and packs, for the duplication and both conversions.
#include "clone.hpp"

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/folder_copy.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::Result;
using base::Status;

namespace {

constexpr std::string_view kInsertInstance =
    "INSERT INTO instances (id, name, game_type, version, loader, loader_version, instance_type, "
    "java_version, java_path, memory_min, memory_max, java_args, game_args, launch_hooks, dir, port, "
    "rcon_enabled, rcon_port, rcon_password, username, status, auto_restart, last_played, total_playtime, "
    "notes, installation_step, installation_error, backup_enabled, isolated_settings, share_mode, "
    "created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19, "
    "?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32)";

// Each copy: ?1 the new id, ?2 the time, ?3 the source id, ?4 whether every
// mod is to be enabled. The user's pin of a mod version goes with the mod, so
// the clone keeps its mods where they were.
constexpr std::string_view kCopyMods =
    "INSERT INTO mods (instance_id, slug, mod_id, name, version, minecraft_version, source, source_id, "
    "project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, description, author, "
    "icon_url, client_side, server_side, latest_version, latest_version_id, update_available, "
    "update_checked_at, latest_changelog, version_id, version_pinned, installed_at, updated_at) "
    "SELECT ?1, slug, mod_id, name, version, minecraft_version, source, source_id, project_url, "
    "download_url, file_name, file_hash, file_size, CASE WHEN ?4 THEN 1 ELSE enabled END, auto_update, "
    "description, author, icon_url, client_side, server_side, latest_version, latest_version_id, "
    "update_available, update_checked_at, latest_changelog, version_id, version_pinned, ?2, ?2 FROM mods "
    "WHERE instance_id = ?3";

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

Status write_clone_rows(db::Connection& conn, const Instance& c, const std::string& source_id,
                        bool enable_all_mods) {
  return db::with_transaction(conn, [&](db::Connection& tx) -> Status {
    auto inserted = tx.execute(
        kInsertInstance, c.id, c.name, db::to_string(c.game_type), c.version, db::to_string(c.loader),
        c.loader_version, to_string(c.instance_type), c.java_version, c.java_path, c.memory_min, c.memory_max,
        c.java_args, c.game_args, c.launch_hooks, c.dir, c.port, c.rcon_enabled, c.rcon_port, c.rcon_password,
        c.username, db::to_string(c.status), c.auto_restart, c.last_played, c.total_playtime, c.notes,
        c.installation_step, c.installation_error, c.backup_enabled, c.isolated_settings, c.share_mode,
        c.created_at, c.updated_at);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    auto mods = tx.execute(kCopyMods, c.id, c.created_at, source_id, enable_all_mods);
    if (!mods) return std::unexpected(std::move(mods.error()));
    for (const auto sql : {kCopyResourcePacks, kCopyShaderPacks}) {
      auto copied = tx.execute(sql, c.id, c.created_at, source_id);
      if (!copied) return std::unexpected(std::move(copied.error()));
    }
    return {};
  });
}

}  // namespace

Result<Instance> clone_instance(const Instance& source, const CloneSteps& steps) {
  steps.progress("copying", "Copying instance files...");
  // The clone starts its own life: stopped, never played, nothing installing,
  // shared by default; everything else is the source's until `shape` says so.
  Instance clone = source;
  clone.id = base::gen_short_id(12);
  clone.dir = base::path_to_string_lossy(base::instances_dir() / clone.id);
  clone.status = InstanceStatus::Stopped;
  clone.last_played.reset();
  clone.total_playtime = 0;
  clone.installation_step.reset();
  clone.installation_error.reset();
  clone.share_mode = "default";
  clone.created_at = clone.updated_at = now_text();
  steps.shape(clone);
  if (auto copied = copy_instance_folder(source.dir, clone.dir); !copied) {
    return std::unexpected(std::move(copied.error()));
  }
  if (steps.prepare) {
    if (auto prepared = steps.prepare(clone); !prepared) return std::unexpected(std::move(prepared.error()));
  }
  steps.progress("database", steps.database_message);
  auto written = db::run_db(
      [&](db::Connection& conn) { return write_clone_rows(conn, clone, source.id, steps.enable_all_mods); });
  if (!written) return std::unexpected(std::move(written.error()));
  return clone;
}

}  // namespace corvane::instances
