// SPDX-License-Identifier: MIT
// Disk use of the data folder and its main folders: the measuring helpers the
// storage commands share, and the commands over the whole data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/platform/open_path.hpp"

namespace corvane::storage {

inline constexpr std::string_view kPathsLog = "corvane_lib::paths";

// Total length of the regular files below `path` (the path itself is followed
// when it is a link, links below it are neither descended nor counted). What
// can't be read counts 0; a missing path is 0.
std::uint64_t dir_size(const std::filesystem::path& path);

// Number of regular files below `path`, following links; a folder reached
// twice through links is counted once, so link cycles end.
std::uint64_t count_files(const std::filesystem::path& path);

struct SharedFolderMeasures {
  std::uint64_t libraries_count = 0;
  std::uint64_t libraries_size = 0;
  std::uint64_t assets_indexes_count = 0;
  std::uint64_t assets_size = 0;
  std::uint64_t versions_count = 0;
  std::uint64_t versions_size = 0;
};

// Blocks: run it on the blocking pool.
SharedFolderMeasures measure_shared_folders();

// java_dir/java-{version} for a version made only of ASCII digits; none otherwise.
std::optional<std::filesystem::path> java_version_dir(std::string_view version);

// Deletes launcher_*.log files older than `days` from the logs folder; the
// number deleted, or the Io error of the folder listing.
base::Result<std::uint64_t> cleanup_old_logs(std::uint64_t days);

struct InstanceStorage {
  std::string id;
  std::string name;
  std::string path;
  std::uint64_t size = 0;
};

struct StorageInfo {
  std::uint64_t total_size = 0;
  std::uint64_t instances_size = 0;
  std::uint64_t shared_size = 0;
  std::uint64_t libraries_size = 0;
  std::uint64_t assets_size = 0;
  std::uint64_t versions_size = 0;
  std::uint64_t java_size = 0;
  std::uint64_t cache_size = 0;
  std::uint64_t logs_size = 0;
  std::vector<InstanceStorage> instances;  // largest first
};

struct AppPaths {
  std::string base;
  std::string instances;
  std::string shared;
  std::string libraries;
  std::string assets;
  std::string versions;
  std::string java;
  std::string cache;
  std::string logs;
  std::string database;
  std::string resourcepacks;
  std::string shaderpacks;
};

CORVANE_RECORD(SharedFolderMeasures, "SharedFolderMeasures",
               field(&SharedFolderMeasures::libraries_count, "libraries_count"),
               field(&SharedFolderMeasures::libraries_size, "libraries_size"),
               field(&SharedFolderMeasures::assets_indexes_count, "assets_indexes_count"),
               field(&SharedFolderMeasures::assets_size, "assets_size"),
               field(&SharedFolderMeasures::versions_count, "versions_count"),
               field(&SharedFolderMeasures::versions_size, "versions_size"))
CORVANE_RECORD(InstanceStorage, "InstanceStorage", field(&InstanceStorage::id, "id"),
               field(&InstanceStorage::name, "name"), field(&InstanceStorage::path, "path"),
               field(&InstanceStorage::size, "size"))
CORVANE_RECORD(StorageInfo, "StorageInfo", field(&StorageInfo::total_size, "total_size"),
               field(&StorageInfo::instances_size, "instances_size"),
               field(&StorageInfo::shared_size, "shared_size"),
               field(&StorageInfo::libraries_size, "libraries_size"),
               field(&StorageInfo::assets_size, "assets_size"),
               field(&StorageInfo::versions_size, "versions_size"),
               field(&StorageInfo::java_size, "java_size"), field(&StorageInfo::cache_size, "cache_size"),
               field(&StorageInfo::logs_size, "logs_size"), field(&StorageInfo::instances, "instances"))
CORVANE_RECORD(AppPaths, "AppPaths", field(&AppPaths::base, "base"), field(&AppPaths::instances, "instances"),
               field(&AppPaths::shared, "shared"), field(&AppPaths::libraries, "libraries"),
               field(&AppPaths::assets, "assets"), field(&AppPaths::versions, "versions"),
               field(&AppPaths::java, "java"), field(&AppPaths::cache, "cache"),
               field(&AppPaths::logs, "logs"), field(&AppPaths::database, "database"),
               field(&AppPaths::resourcepacks, "resourcepacks"), field(&AppPaths::shaderpacks, "shaderpacks"))

// Command bodies.
base::Result<StorageInfo> get_storage_info();
AppPaths get_app_paths();

// Starts the desktop's file manager on a folder without waiting for it.
using FolderOpener = std::function<base::Status(const std::filesystem::path&)>;

base::Status open_app_folder_using(const std::string& folder_type, const FolderOpener& opener);
inline base::Status open_app_folder(const std::string& folder_type) {
  return open_app_folder_using(folder_type, platform::open_path);
}
base::Result<std::uint64_t> clear_cache();

}  // namespace corvane::storage
