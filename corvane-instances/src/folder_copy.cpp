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
    if (fs::is_directory(source_root / entry, ec)) {
      if (auto failed = copy_instance_tree(source_root, entry, target_root)) return failed;
    } else {
      fs::copy_file(source_root / entry, target_root / entry, fs::copy_options::overwrite_existing, ec);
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
