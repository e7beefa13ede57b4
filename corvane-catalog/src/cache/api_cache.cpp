// SPDX-License-Identifier: MIT
#include "corvane/catalog/cache/api_cache.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/timer.hpp"

namespace corvane::catalog {

namespace {

// Below this many locks the table is not pruned: pruning walks the whole table.
constexpr std::size_t kKeyLockPruneThreshold = 64;

void evict_least_recently_used(CacheStore& store) {
  const auto oldest =
      std::min_element(store.entries.begin(), store.entries.end(),
                       [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
  store.entries.erase(oldest);
}

// Drops what has expired; answers how many entries went.
std::size_t cleanup_pass(const ApiCache& cache) {
  std::lock_guard lock(cache.store->mutex);
  CacheStore& store = cache.store->store;
  const std::size_t before = store.entries.size();
  purge_expired_entries_now(store);
  return before - store.entries.size();
}

}  // namespace

ApiCache create_api_cache(std::size_t capacity, MonotonicClock clock) {
  ApiCache cache{std::make_shared<LockedCacheStore>(), std::make_shared<KeyLockTable>()};
  cache.store->store.capacity = capacity;
  cache.store->store.clock = std::move(clock);
  return cache;
}

ApiCache& modrinth_response_cache() {
  static ApiCache cache = create_api_cache(kResponseCacheCapacity);
  return cache;
}

ApiCache& curseforge_response_cache() {
  static ApiCache cache = create_api_cache(kResponseCacheCapacity);
  return cache;
}

void insert_cache_entry(CacheStore& store, std::string key, CacheEntry entry) {
  entry.last_used = ++store.use_counter;
  if (!store.entries.contains(key) && store.entries.size() >= store.capacity) {
    purge_expired_entries_now(store);
    while (!store.entries.empty() && store.entries.size() >= store.capacity) evict_least_recently_used(store);
  }
  store.entries.insert_or_assign(std::move(key), std::move(entry));
}

void touch_cache_entry(CacheStore& store, std::string_view key) {
  ++store.use_counter;
  if (auto it = store.entries.find(std::string(key)); it != store.entries.end()) {
    it->second.last_used = store.use_counter;
  }
}

void purge_expired_entries_now(CacheStore& store) {
  const Instant now = store.clock();
  std::erase_if(store.entries, [now](const auto& item) { return item.second.expires_at <= now; });
}

std::shared_ptr<std::mutex> cache_key_lock(const ApiCache& cache, const std::string& key) {
  KeyLockTable& table = *cache.key_locks;
  std::lock_guard lock(table.mutex);
  if (table.locks.size() >= kKeyLockPruneThreshold) {
    std::erase_if(table.locks, [](const auto& item) { return item.second.use_count() == 1; });
  }
  auto& slot = table.locks[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

namespace detail {

CacheEntry* fresh_entry(CacheStore& store, const std::string& key) {
  auto it = store.entries.find(key);
  if (it == store.entries.end()) return nullptr;
  if (store.clock() >= it->second.expires_at) {
    store.entries.erase(it);
    return nullptr;
  }
  return &it->second;
}

void store_text(const ApiCache& cache, const std::string& key, std::string text, bool long_ttl) {
  std::lock_guard lock(cache.store->mutex);
  CacheStore& store = cache.store->store;
  const Instant expires_at = store.clock() + (long_ttl ? kLongTtl : kShortTtl);
  insert_cache_entry(store, key, CacheEntry{std::move(text), expires_at, 0});
}

void log_serialize_failure(const std::string& error) {
  base::log::warn(kCacheLogTarget, "Failed to serialize cache value: {}", error);
}

}  // namespace detail

void run_cache_cleanup(std::chrono::nanoseconds period, const ApiCache& cache,
                       base::rt::CancellationToken token) {
  auto pass = [cache] {
    if (const std::size_t removed = cleanup_pass(cache); removed > 0) {
      base::log::debug(kCacheLogTarget, "ApiCache periodic cleanup: removed {} expired entries", removed);
    }
  };
  base::rt::run_after(std::chrono::nanoseconds(0), pass, token);
  base::rt::run_every(period, pass, std::move(token));
}

void start_response_cache_cleanup() {
  // Nothing ever cancels these: the caches live as long as the process.
  const base::rt::CancellationToken process_lifetime;
  run_cache_cleanup(kCleanupPeriod, modrinth_response_cache(), process_lifetime);
  run_cache_cleanup(kCleanupPeriod, curseforge_response_cache(), process_lifetime);
}

}  // namespace corvane::catalog
