// SPDX-License-Identifier: MIT
#include "corvane/instances/folder_copy.hpp"

#include <string>
#include <vector>

#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;

bool is_excluded_from_copy(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.empty()) return false;
  auto is = [](const std::string& a, std::string_view b) { return base::equals_ignore_ascii_case(a, b); };
  if (is(parts[0], ".backups") || is(parts[0], ".backup") || is(parts[0], ".user_backup_temp")) return true;
  if (parts.size() >= 2 && is(parts[0], ".corvane")) {
    for (std::string_view own : {"snapshots", "history.json", "pack-update", "last_launch_snapshot.json"}) {
      if (is(parts[1], own)) return true;
    }
  }
  return false;
}

namespace {

// True when `dir` resolves to the copy's root or one of the folders above the
// entry: descending into it would copy the tree into itself without end.
bool leads_back(const fs::path& dir, const fs::path& source_root, const fs::path& relative) {
  std::error_code ec;
  const fs::path target = fs::canonical(dir, ec);
  if (ec) return false;
  fs::path ancestor = source_root;
  if (fs::equivalent(target, ancestor, ec)) return true;
  for (const auto& part : relative) {
    ancestor /= part;
    if (fs::equivalent(target, ancestor, ec)) return true;
  }
  return false;
}

}  // namespace

std::error_code copy_instance_tree(const fs::path& source_root, const fs::path& relative,
                                   const fs::path& target_root) {
  std::error_code ec;
  fs::create_directories(target_root / relative, ec);
  if (ec) return ec;
  fs::directory_iterator it(source_root / relative, ec);
  if (ec) return ec;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return ec;
    const fs::path entry = relative / it->path().filename();
    if (is_excluded_from_copy(entry)) continue;
    const fs::path from = source_root / entry;
    if (fs::is_directory(from, ec)) {
      // Linked folders are copied with their contents, except a link back up the
      // tree, which is kept as a link so the copy ends.
      if (fs::is_symlink(from, ec) && leads_back(from, source_root, relative)) {
        fs::copy_symlink(from, target_root / entry, ec);
        if (ec) return ec;
        continue;
      }
      if (auto failed = copy_instance_tree(source_root, entry, target_root)) return failed;
    } else {
      fs::copy_file(from, target_root / entry, fs::copy_options::overwrite_existing, ec);
      if (ec) return ec;
    }
  }
  return ec;
}

base::Status copy_instance_folder(const fs::path& source, const fs::path& target) {
  return base::rt::run_blocking([source, target]() -> base::Status {
    if (auto ec = copy_instance_tree(source, {}, target)) {
      return std::unexpected(base::LauncherError::from_error_code(ec, source.string()));
    }
    return {};
  });
}

}  // namespace corvane::instances
