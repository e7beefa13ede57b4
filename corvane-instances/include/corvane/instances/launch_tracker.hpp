// SPDX-License-Identifier: MIT
// Launch snapshots: before a game starts, what the instance holds (game
// version, loader, mods, configuration and a few further files, each with
// its BLAKE3 hash) is saved into the instance's ".corvane" store; later the
// current folder is compared with a stored snapshot to tell what changed
// since that launch.
//
// For the launch: `capture_launch_snapshot` before the spawn, and
// `mark_launch_result` with the returned id when the game has ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

inline constexpr std::string_view kLaunchTrackerLogTarget = "corvane_instances::launch_tracker";
inline constexpr std::uint32_t kSnapshotFormatVersion = 2;
inline constexpr std::uint64_t kDefaultMaxSnapshots = 10;

struct ModInfo {
  std::string filename;
  std::string hash;
  std::uint64_t size = 0;
  bool enabled = true;
};
CORVANE_RECORD(ModInfo, "ModInfo", field(&ModInfo::filename, "filename"), field(&ModInfo::hash, "hash"),
               field(&ModInfo::size, "size"), field(&ModInfo::enabled, "enabled"))

// The launch tracker's own file record (path relative to the scanned folder).
struct FileInfo {
  std::string path;
  std::string hash;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
};
CORVANE_RECORD(FileInfo, "FileInfo", field(&FileInfo::path, "path"), field(&FileInfo::hash, "hash"),
               field(&FileInfo::size, "size"), field(&FileInfo::modified, "modified"))

struct LaunchSnapshot {
  std::uint32_t format_version = kSnapshotFormatVersion;
  std::string instance_id;
  std::string id;
  std::string created_at;
  std::optional<bool> was_successful;
  std::optional<std::string> backup_id;
  std::string minecraft_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::vector<ModInfo> mods;
  std::vector<FileInfo> configs;
  std::vector<FileInfo> tracked_files;
};
CORVANE_RECORD(LaunchSnapshot, "LaunchSnapshot", field(&LaunchSnapshot::format_version, "format_version"),
               field(&LaunchSnapshot::instance_id, "instance_id"), field(&LaunchSnapshot::id, "id"),
               field(&LaunchSnapshot::created_at, "created_at"),
               field(&LaunchSnapshot::was_successful, "was_successful"),
               field(&LaunchSnapshot::backup_id, "backup_id"),
               field(&LaunchSnapshot::minecraft_version, "minecraft_version"),
               field(&LaunchSnapshot::loader, "loader"),
               field(&LaunchSnapshot::loader_version, "loader_version"), field(&LaunchSnapshot::mods, "mods"),
               field(&LaunchSnapshot::configs, "configs"),
               field(&LaunchSnapshot::tracked_files, "tracked_files"))

struct SnapshotMeta {
  std::string id;
  std::string created_at;
  std::optional<bool> was_successful;
  std::optional<std::string> backup_id;
  std::uint64_t mods_count = 0;
  std::uint64_t configs_count = 0;
  std::uint64_t files_count = 0;

  static SnapshotMeta from_snapshot(const LaunchSnapshot& snapshot);
};
CORVANE_RECORD(SnapshotMeta, "SnapshotMeta", field(&SnapshotMeta::id, "id"),
               field(&SnapshotMeta::created_at, "created_at"),
               field(&SnapshotMeta::was_successful, "was_successful"),
               field(&SnapshotMeta::backup_id, "backup_id"), field(&SnapshotMeta::mods_count, "mods_count"),
               field(&SnapshotMeta::configs_count, "configs_count"),
               field(&SnapshotMeta::files_count, "files_count"))

struct SnapshotHistory {
  std::vector<SnapshotMeta> snapshots;  // newest first
  std::uint64_t max_snapshots = kDefaultMaxSnapshots;
};
CORVANE_RECORD(SnapshotHistory, "SnapshotHistory", field(&SnapshotHistory::snapshots, "snapshots"),
               field(&SnapshotHistory::max_snapshots, "max_snapshots"))

struct ModUpdate {
  std::string old_filename;
  std::string new_filename;
  std::string mod_slug;
};
CORVANE_RECORD(ModUpdate, "ModUpdate", field(&ModUpdate::old_filename, "old_filename"),
               field(&ModUpdate::new_filename, "new_filename"), field(&ModUpdate::mod_slug, "mod_slug"))

struct ChangeSummary {
  std::uint64_t total_mod_changes = 0;
  std::uint64_t total_config_changes = 0;
  std::uint64_t total_file_changes = 0;
};
CORVANE_RECORD(ChangeSummary, "ChangeSummary", field(&ChangeSummary::total_mod_changes, "total_mod_changes"),
               field(&ChangeSummary::total_config_changes, "total_config_changes"),
               field(&ChangeSummary::total_file_changes, "total_file_changes"))

struct LaunchChanges {
  std::optional<std::string> last_launch_at;
  std::optional<std::string> compared_with_snapshot_id;
  bool has_changes = false;
  std::vector<std::string> mods_added;
  std::vector<std::string> mods_removed;
  std::vector<ModUpdate> mods_updated;
  std::vector<std::string> mods_enabled;
  std::vector<std::string> mods_disabled;
  std::vector<std::string> configs_added;
  std::vector<std::string> configs_removed;
  std::vector<std::string> configs_modified;
  std::vector<std::string> files_added;
  std::vector<std::string> files_removed;
  std::vector<std::string> files_modified;
  ChangeSummary summary;
};
CORVANE_RECORD(
    LaunchChanges, "LaunchChanges", field(&LaunchChanges::last_launch_at, "last_launch_at"),
    field(&LaunchChanges::compared_with_snapshot_id, "compared_with_snapshot_id"),
    field(&LaunchChanges::has_changes, "has_changes"), field(&LaunchChanges::mods_added, "mods_added"),
    field(&LaunchChanges::mods_removed, "mods_removed"), field(&LaunchChanges::mods_updated, "mods_updated"),
    field(&LaunchChanges::mods_enabled, "mods_enabled"),
    field(&LaunchChanges::mods_disabled, "mods_disabled"),
    field(&LaunchChanges::configs_added, "configs_added"),
    field(&LaunchChanges::configs_removed, "configs_removed"),
    field(&LaunchChanges::configs_modified, "configs_modified"),
    field(&LaunchChanges::files_added, "files_added"), field(&LaunchChanges::files_removed, "files_removed"),
    field(&LaunchChanges::files_modified, "files_modified"), field(&LaunchChanges::summary, "summary"))

// ---- the store in "<instance>/.corvane" (blocking file work) ----

// "%Y%m%d_%H%M%S_%3f" of the present UTC time.
std::string new_snapshot_id();
// A snapshot's file in the store. Ids come from the page and from the stored
// history, so one that is not a plain file name names no file (InvalidConfig).
base::Result<std::filesystem::path> snapshot_file_path(const std::filesystem::path& instance_dir,
                                                       std::string_view id);
// A missing, unreadable or invalid history reads as the empty one (limit 10).
SnapshotHistory load_snapshot_history(const std::filesystem::path& instance_dir);
base::Status save_snapshot_history(const std::filesystem::path& instance_dir, const SnapshotHistory& history);
// Nothing when the file is missing, unreadable or invalid.
std::optional<LaunchSnapshot> load_launch_snapshot(const std::filesystem::path& instance_dir,
                                                   std::string_view id);
// Writes the snapshot, puts it first in the history and trims the oldest.
base::Status save_launch_snapshot(const std::filesystem::path& instance_dir, const LaunchSnapshot& snapshot);
// The newest stored snapshot; a single-file snapshot of the older layout is
// moved into the store on the way.
std::optional<LaunchSnapshot> load_last_launch_snapshot(const std::filesystem::path& instance_dir);
// Records whether the run after this snapshot went well, in its file and its
// history entry.
base::Status mark_launch_result(const std::filesystem::path& instance_dir, std::string_view id,
                                bool was_successful);

// ---- file records ----

using MtimeCache = std::map<std::string, FileInfo>;

// The record of one file; with `previous` of the same size and time the hash
// is taken over without reading the file.
base::Result<FileInfo> snapshot_file_info(const std::filesystem::path& path,
                                          const std::filesystem::path& base,
                                          std::optional<std::string_view> prefix, const FileInfo* previous);
base::Result<ModInfo> read_mod_info(const std::filesystem::path& path);
// Runtime state (logs, saves, locks, caches ...) that is never recorded.
bool is_volatile_instance_file(std::string_view relative_path);
// Every non-volatile file below `folder`, depth first; empty for a missing folder.
base::Result<std::vector<std::filesystem::path>> list_instance_files(const std::filesystem::path& folder);
// The option files, server list and top-level resource and shader packs
// (without the shared packs placed there); never fails.
std::vector<FileInfo> collect_tracked_files(const std::filesystem::path& instance_dir,
                                            const MtimeCache* cache);

// ---- capture and comparison ----

// The instance's present state, not saved; `cache` lends unchanged files
// their stored hashes.
base::Result<LaunchSnapshot> capture_current_snapshot(const std::string& instance_id,
                                                      const std::filesystem::path& instance_dir,
                                                      const std::string& minecraft_version,
                                                      const std::string& loader,
                                                      const std::optional<std::string>& loader_version,
                                                      const MtimeCache& cache);
// Takes and saves the launch's snapshot; its id.
base::Result<std::string> capture_launch_snapshot(const Instance& instance);

std::string mod_base_name(std::string_view filename);
LaunchChanges compare_snapshots(const LaunchSnapshot& reference, const LaunchSnapshot& current);

// What changed in `dir` since the named snapshot, or since the last launch;
// the empty report when there is no such snapshot. Writes nothing (except
// moving an old-layout snapshot into the store).
base::Result<LaunchChanges> collect_launch_changes(const std::optional<std::string>& snapshot_id,
                                                   const std::filesystem::path& dir,
                                                   const std::string& minecraft_version,
                                                   const std::string& loader,
                                                   const std::optional<std::string>& loader_version);

// The command bodies: the instance looked up by id.
base::Result<LaunchChanges> get_launch_changes(std::string instance_id);
base::Result<LaunchChanges> get_launch_changes_with_snapshot(std::string instance_id,
                                                             std::string snapshot_id);

}  // namespace corvane::instances
