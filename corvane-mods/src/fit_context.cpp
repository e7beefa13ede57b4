// SPDX-License-Identifier: MIT
#include "corvane/mods/fit_context.hpp"

#include <utility>

#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"

namespace corvane::mods {

std::optional<FitContext> load_fit_context_job(std::string instance_id) {
  auto mods = load_instance_mods(instance_id);
  if (!mods) return std::nullopt;
  FitContext context;
  for (auto& mod : *mods) {
    if (mod.enabled) context.mods.push_back(std::move(mod));
  }
  if (auto mods_dir = base::instance_mods_dir(instance_id)) {
    context.manifests = build_jar_manifest_index(context.mods, *mods_dir);
  }
  return context;
}

void prune_manifest_cache_job(std::filesystem::path folder) {
  prune_folder_to_newest(folder, kManifestCacheKeep);
}

bool ManifestCacheWriteCounter::count_write(const std::filesystem::path& folder) {
  if (writes_.fetch_add(1, std::memory_order_relaxed) % 100 != 99) return false;
  // The outcome of the prune does not matter to the write that started it.
  (void)base::rt::run_blocking([folder] { prune_manifest_cache_job(folder); });
  return true;
}

}  // namespace corvane::mods
