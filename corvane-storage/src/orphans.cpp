// SPDX-License-Identifier: MIT
#include "corvane/storage/orphans.hpp"

#include <algorithm>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::path_to_string_lossy;
using base::Result;

namespace {

// Components with empty ones (from doubled or trailing separators) dropped.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> out;
  for (const auto& part : path) {
    if (!part.empty()) out.push_back(part.native());
  }
  return out;
}

std::uint64_t measured_size(const fs::path& path) {
  return base::rt::run_blocking([&] { return dir_size(path); }).value_or(0);
}

}  // namespace

bool is_inside_instances_dir(const fs::path& path, const fs::path& instances) {
  auto parts = components(path);
  if (parts.size() < 2) return false;
  const std::string name = parts.back();
  parts.pop_back();
  if (parts != components(instances)) return false;
  return base::is_valid_utf8(name) && base::is_plain_file_name(name);
}

Result<std::set<std::string>> load_instance_ids() {
  return db::run_db([](db::Connection& conn) -> Result<std::set<std::string>> {
    auto stmt = conn.prepare("SELECT id FROM instances");
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    std::set<std::string> ids;
    for (;;) {
      auto has_row = stmt->step();
      if (!has_row) return std::unexpected(std::move(has_row.error()));
      if (!*has_row) break;
      if (auto id = stmt->row().get<std::string>(0)) ids.insert(std::move(*id));
    }
    return ids;
  });
}

Result<bool> instance_id_exists(const std::string& id) {
  return db::run_db([&id](db::Connection& conn) -> Result<bool> {
    auto count = conn.query_value<std::int64_t>("SELECT COUNT(*) FROM instances WHERE id = ?1", id);
    if (!count) return std::unexpected(std::move(count.error()));
    return count->value_or(0) > 0;
  });
}

Result<std::vector<OrphanedFolder>> find_orphaned_folders() {
  auto ids = load_instance_ids();
  if (!ids) return std::unexpected(std::move(ids.error()));
  const fs::path dir = base::instances_dir();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
  std::vector<OrphanedFolder> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || type_ec) continue;
    std::string name = path_to_string_lossy(it->path().filename());
    if (ids->contains(name)) continue;
    found.push_back({path_to_string_lossy(it->path()), std::move(name), measured_size(it->path())});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const OrphanedFolder& a, const OrphanedFolder& b) { return a.size > b.size; });
  return found;
}

Result<std::uint64_t> remove_orphaned_folder(const std::string& path_text) {
  const fs::path path(path_text);
  if (!is_inside_instances_dir(path, base::instances_dir())) {
    return std::unexpected(LauncherError::invalid_config("Path is not inside instances directory"));
  }
  auto exists = instance_id_exists(components(path).back());
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (*exists)
    return std::unexpected(LauncherError::invalid_config("This folder belongs to an existing instance"));
  const std::uint64_t size = measured_size(path);
  std::error_code ec;
  if (!fs::exists(path, ec) || ec) return size;
  // remove_all does not follow links: a link is removed itself, never the
  // folder it points to.
  fs::remove_all(path, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_text));
  base::log::info(kPathsLog, "Deleted orphaned folder: {} ({} bytes)", path_text, size);
  return size;
}

Result<std::uint64_t> delete_all_orphaned_folders() {
  auto found = find_orphaned_folders();
  if (!found) return std::unexpected(std::move(found.error()));
  std::uint64_t total = 0;
  for (const auto& folder : *found) {
    auto removed = remove_orphaned_folder(folder.path);
    if (removed) {
      total += *removed;
    } else {
      base::log::warn(kPathsLog, "Failed to delete orphaned folder {}: {}", folder.path,
                      removed.error().display());
    }
  }
  return total;
}

}  // namespace corvane::storage
