// SPDX-License-Identifier: MIT
// The manifests that installed mod jars declare, read through a process-wide
// cache so that the analyses which run before every launch open a jar only
// when it changed; and the size bound of cache folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane/mods/declared_manifest.hpp"
#include "corvane/mods/installed_mod.hpp"

namespace corvane::mods {

// Never changed after creation, so it is shared freely between threads and
// stays valid after the cache has forgotten it.
using SharedManifest = std::shared_ptr<const DeclaredManifest>;
// Mod row id -> the manifest its jar declares.
using JarManifestIndex = std::unordered_map<std::int64_t, SharedManifest>;

// Manifests of jars by full path, reused while the file's size and
// last-write time are unchanged.
class JarManifestCache {
 public:
  // Emptied completely before a store when it holds this many entries.
  static constexpr std::size_t kEmptyAt = 4096;

  // The jar's manifest; none when the file's metadata can't be read. A jar
  // that can't be read or declares nothing gives (and caches) the empty
  // manifest. The lock is never held while a jar is read.
  std::optional<SharedManifest> get(const std::filesystem::path& path);

  std::size_t size() const;

 private:
  struct Entry {
    SharedManifest manifest;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The cache every caller in the process shares.
JarManifestCache& jar_manifest_cache();

// For each mod, the manifest of the jar at `mods_dir` / its file name, through
// the process-wide cache; a mod whose file's metadata can't be read gets no
// entry. Never fails. Blocking.
JarManifestIndex build_jar_manifest_index(const std::vector<InstalledMod>& mods,
                                          const std::filesystem::path& mods_dir);

// Keeps the `keep` most recently written entries of the folder: when it holds
// more, the oldest (equal times by path) are deleted as files, one by one;
// failed deletes (a sub-folder, a file in use) are passed over. A folder that
// can't be listed is left alone.
void prune_folder_to_newest(const std::filesystem::path& folder, std::size_t keep);

}  // namespace corvane::mods
