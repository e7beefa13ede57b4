// SPDX-License-Identifier: MIT
#include "corvane/mods/manifest_cache.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace corvane::mods {

namespace fs = std::filesystem;

std::optional<SharedManifest> JarManifestCache::get(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;

  const std::string key = path.native();
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.size == size && it->second.modified == modified) {
      return it->second.manifest;
    }
  }
  SharedManifest manifest =
      std::make_shared<const DeclaredManifest>(read_jar_manifest(path).value_or(DeclaredManifest{}));
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kEmptyAt) entries_.clear();
  entries_.insert_or_assign(key, Entry{manifest, size, modified});
  return manifest;
}

std::size_t JarManifestCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

JarManifestCache& jar_manifest_cache() {
  static JarManifestCache cache;
  return cache;
}

JarManifestIndex build_jar_manifest_index(const std::vector<InstalledMod>& mods, const fs::path& mods_dir) {
  JarManifestIndex index;
  for (const auto& mod : mods) {
    if (auto manifest = jar_manifest_cache().get(mods_dir / mod.file_name)) {
      index.insert_or_assign(mod.id, std::move(*manifest));
    }
  }
  return index;
}

void prune_folder_to_newest(const fs::path& folder, std::size_t keep) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code time_ec;
    const auto modified = it->last_write_time(time_ec);
    if (!time_ec) entries.emplace_back(modified, it->path());
  }
  if (entries.size() <= keep) return;
  std::sort(entries.begin(), entries.end());
  const std::size_t excess = entries.size() - keep;
  for (std::size_t i = 0; i < excess; ++i) {
    // Deleted as a file: a sub-folder is not taken away with its content.
    std::error_code kind_ec;
    if (fs::symlink_status(entries[i].second, kind_ec).type() == fs::file_type::directory) continue;
    std::error_code remove_ec;
    fs::remove(entries[i].second, remove_ec);
  }
}

}  // namespace corvane::mods
