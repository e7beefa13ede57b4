// SPDX-License-Identifier: MIT
// Blocking jobs of the mods component for other steps: the enabled mods of an
// instance with what their jars declare (the context of version fitting), and
// the size bound of the folder of remotely read jar manifests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvane/mods/installed_mod.hpp"
#include "corvane/mods/manifest_cache.hpp"

namespace corvane::mods {

struct FitContext {
  // The enabled mods, in the order of `load_instance_mods` (by name).
  std::vector<InstalledMod> mods;
  JarManifestIndex manifests;
};

// Entries the folder of remotely read jar manifests keeps.
inline constexpr std::size_t kManifestCacheKeep = 4000;

// Runs on the blocking pool. No context when the mod list can't be read; an
// unusable mods folder gives an empty manifest map. Never logs.
std::optional<FitContext> load_fit_context_job(std::string instance_id);

// Runs on the blocking pool: keeps the newest kManifestCacheKeep entries of
// the folder.
void prune_manifest_cache_job(std::filesystem::path folder);

// Counts the writes into the remote manifest cache since it was made,
// successful or not, from any thread; the 100th, 200th, ... write prunes the
// folder it wrote into.
class ManifestCacheWriteCounter {
 public:
  // Counts one write into `folder`; on every hundredth, runs the prune job on
  // the blocking pool and waits for it. True when this call pruned.
  bool count_write(const std::filesystem::path& folder);

 private:
  std::atomic<std::uint32_t> writes_{0};
};

}  // namespace corvane::mods
