// SPDX-License-Identifier: MIT
#include "corvane/storage/storage.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::path_to_string_lossy;
using base::Result;
using base::Status;

namespace {

std::optional<struct stat> stat_follow(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// Folder entries that are folders, links followed (a link to a folder counts).
bool is_dir_following(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec) && !ec;
}

std::uint64_t count_dir_entries(const fs::path& dir, bool folders_only) {
  if (!stat_follow(dir)) return 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return 0;
  std::uint64_t count = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!folders_only || is_dir_following(*it)) ++count;
  }
  return count;
}

std::map<std::string, std::string> load_instance_names() {
  std::map<std::string, std::string> names;
  auto conn = db::get_pooled_conn();
  if (!conn) return names;
  auto stmt = (*conn)->prepare("SELECT id, name FROM instances");
  if (!stmt) return names;
  for (;;) {
    auto has_row = stmt->step();
    if (!has_row || !*has_row) break;
    auto pair = stmt->row().read_pair<std::string, std::string>();
    if (pair) names.insert(std::move(*pair));
  }
  return names;
}

StorageInfo measure_storage() {
  StorageInfo info;
  const auto names = load_instance_names();
  std::error_code ec;
  fs::directory_iterator it(base::instances_dir(), ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!is_dir_following(*it)) continue;
      InstanceStorage entry;
      entry.id = path_to_string_lossy(it->path().filename());
      entry.size = dir_size(it->path());
      auto found = names.find(entry.id);
      entry.name = found != names.end() ? found->second : entry.id;
      entry.path = path_to_string_lossy(it->path());
      info.instances_size += entry.size;
      info.instances.push_back(std::move(entry));
    }
  }
  std::stable_sort(info.instances.begin(), info.instances.end(),
                   [](const InstanceStorage& a, const InstanceStorage& b) { return a.size > b.size; });
  info.libraries_size = dir_size(base::libraries_dir());
  info.assets_size = dir_size(base::assets_dir());
  info.versions_size = dir_size(base::versions_dir());
  info.java_size = dir_size(base::java_dir());
  info.cache_size = dir_size(base::cache_dir());
  info.logs_size = dir_size(base::logs_dir());
  const std::uint64_t packs =
      dir_size(base::shared_resourcepacks_dir()) + dir_size(base::shared_shaderpacks_dir());
  const auto db_file = stat_follow(base::database_path());
  const std::uint64_t db_size = db_file ? static_cast<std::uint64_t>(db_file->st_size) : 0;
  info.shared_size = info.libraries_size + info.assets_size + info.versions_size + info.java_size + packs;
  info.total_size = info.instances_size + info.shared_size + info.cache_size + info.logs_size + db_size;
  return info;
}

const std::pair<std::string_view, fs::path (*)()> kOpenableFolders[] = {
    {"base", [] { return base::base_dir(); }},
    {"instances", &base::instances_dir},
    {"shared", &base::shared_dir},
    {"libraries", &base::libraries_dir},
    {"assets", &base::assets_dir},
    {"versions", &base::versions_dir},
    {"java", &base::java_dir},
    {"cache", &base::cache_dir},
    {"logs", &base::logs_dir},
    {"resourcepacks", &base::shared_resourcepacks_dir},
    {"shaderpacks", &base::shared_shaderpacks_dir},
};

bool exists_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

}  // namespace

namespace {

// Walks the folder tree below `top` (already known to be a folder) and calls
// `on_file(st)` for every regular file. With `follow_links`, links are taken as
// what they point to and each folder is entered once, so link cycles end;
// without, links are neither entered nor counted. An explicit stack keeps deep
// trees off the call stack; entries that can't be read are skipped.
template <class F>
void walk_files(const fs::path& top, const struct stat& top_st, bool follow_links, F&& on_file) {
  std::set<std::pair<dev_t, ino_t>> entered{{top_st.st_dev, top_st.st_ino}};
  std::vector<fs::path> pending{top};
  while (!pending.empty()) {
    fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      struct stat st {};
      const int rc = follow_links ? ::stat(it->path().c_str(), &st) : ::lstat(it->path().c_str(), &st);
      if (rc != 0) continue;
      if (S_ISREG(st.st_mode)) {
        on_file(st);
      } else if (S_ISDIR(st.st_mode) && (!follow_links || entered.emplace(st.st_dev, st.st_ino).second)) {
        pending.push_back(it->path());
      }
    }
  }
}

}  // namespace

std::uint64_t dir_size(const fs::path& path) {
  const auto top = stat_follow(path);
  if (!top) return 0;
  if (S_ISREG(top->st_mode)) return static_cast<std::uint64_t>(top->st_size);
  if (!S_ISDIR(top->st_mode)) return 0;
  std::uint64_t total = 0;
  walk_files(path, *top, false,
             [&](const struct stat& st) { total += static_cast<std::uint64_t>(st.st_size); });
  return total;
}

std::uint64_t count_files(const fs::path& path) {
  const auto top = stat_follow(path);
  if (!top || !S_ISDIR(top->st_mode)) return 0;
  std::uint64_t count = 0;
  walk_files(path, *top, true, [&](const struct stat&) { ++count; });
  return count;
}

SharedFolderMeasures measure_shared_folders() {
  SharedFolderMeasures m;
  m.libraries_count = count_files(base::libraries_dir());
  m.libraries_size = dir_size(base::libraries_dir());
  m.assets_indexes_count = count_dir_entries(base::assets_dir() / "indexes", false);
  m.assets_size = dir_size(base::assets_dir());
  m.versions_count = count_dir_entries(base::versions_dir(), true);
  m.versions_size = dir_size(base::versions_dir());
  return m;
}

std::optional<fs::path> java_version_dir(std::string_view version) {
  if (version.empty() ||
      !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return base::java_dir() / fmt::format("java-{}", version);
}

Result<std::uint64_t> cleanup_old_logs(std::uint64_t days) {
  const fs::path dir = base::logs_dir();
  if (!stat_follow(dir)) return 0;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
  const auto limit = std::chrono::seconds(static_cast<std::int64_t>(days) * 86400);
  std::uint64_t deleted = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (!path.has_filename()) continue;
    const std::string name = path_to_string_lossy(path.filename());
    if (!name.starts_with("launcher_") || !name.ends_with(".log")) continue;
    std::error_code time_ec;
    const auto modified = it->last_write_time(time_ec);
    if (time_ec || modified > now) continue;
    const auto age = now - modified;
    if (age <= limit) continue;
    std::error_code rm_ec;
    if (!fs::remove(path, rm_ec) || rm_ec) continue;
    base::log::debug(kPathsLog, "Deleted old log file: {} (age: {} days)", name,
                     std::chrono::duration_cast<std::chrono::seconds>(age).count() / 86400);
    ++deleted;
  }
  if (deleted > 0)
    base::log::info(kPathsLog, "🧹 Cleaned up {} old log files (older than {} days)", deleted, days);
  return deleted;
}

Result<StorageInfo> get_storage_info() {
  auto info = base::rt::run_blocking(measure_storage);
  if (!info)
    return std::unexpected(LauncherError::from_join_error(fmt::format("Task error: {}", info.error().text)));
  return info;
}

AppPaths get_app_paths() {
  return AppPaths{
      .base = path_to_string_lossy(base::base_dir()),
      .instances = path_to_string_lossy(base::instances_dir()),
      .shared = path_to_string_lossy(base::shared_dir()),
      .libraries = path_to_string_lossy(base::libraries_dir()),
      .assets = path_to_string_lossy(base::assets_dir()),
      .versions = path_to_string_lossy(base::versions_dir()),
      .java = path_to_string_lossy(base::java_dir()),
      .cache = path_to_string_lossy(base::cache_dir()),
      .logs = path_to_string_lossy(base::logs_dir()),
      .database = path_to_string_lossy(base::database_path()),
      .resourcepacks = path_to_string_lossy(base::shared_resourcepacks_dir()),
      .shaderpacks = path_to_string_lossy(base::shared_shaderpacks_dir()),
  };
}

Status open_app_folder_using(const std::string& folder_type, const FolderOpener& opener) {
  const auto found = std::find_if(std::begin(kOpenableFolders), std::end(kOpenableFolders),
                                  [&](const auto& entry) { return entry.first == folder_type; });
  if (found == std::end(kOpenableFolders)) {
    return std::unexpected(LauncherError::invalid_config(
        fmt::format("Unknown folder type: {}", base::capped_echo(folder_type))));
  }
  const fs::path folder = found->second();
  if (!exists_following(folder)) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(folder)));
  }
  return opener(folder);
}

Result<std::uint64_t> clear_cache() {
  const fs::path dir = base::cache_dir();
  const std::uint64_t size = base::rt::run_blocking([&] { return dir_size(dir); }).value_or(0);
  if (exists_following(dir)) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
  }
  return size;
}

}  // namespace corvane::storage
