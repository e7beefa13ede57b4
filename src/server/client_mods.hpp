// SPDX-License-Identifier: MIT
// The client/server side cache of mods: which side each mod belongs on,
// remembered across runs in mod_side_cache.json in the data folder.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>

#include "corvane/base/codec/describe.hpp"

namespace corvane::app {

// The only file format this program reads.
inline constexpr std::uint32_t kModSideCacheVersion = 1;

struct ModSideCache {
  std::uint32_t version = kModSideCacheVersion;
  std::map<std::string, nlohmann::json> mods;
  // The keys front to back; kept in memory only, never in the file.
  std::deque<std::string> queue;
};
CORVANE_RECORD(ModSideCache, "ModSideCache", field(&ModSideCache::version, "version"),
               field(&ModSideCache::mods, "mods"))

// The process-wide cache and its lock.
struct SharedModSideCache {
  std::shared_mutex lock;
  ModSideCache cache;
};
SharedModSideCache& mod_side_cache();

// Replaces the cache with the saved file when it is a readable file of the
// known version; otherwise the cache stays as it is.
void load_mod_side_cache();

// Loads the saved cache once the start-up set-up runs its background tasks.
void register_client_mods_setup();

}  // namespace corvane::app
