// SPDX-License-Identifier: MIT
// The response caches of the catalogue clients: catalogue answers kept in
// memory as compact JSON text under a key that names the request, each for a
// limited time, at most `capacity` of them per cache (the least recently used
// goes first), with one lock per key so that concurrent requests for one key
// reach the network once (see get_or_fetch.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/rt/cancellation.hpp"

namespace corvane::catalog {

inline constexpr std::string_view kCacheLogTarget = "corvane_api::cache";
// Room of each process-wide cache.
inline constexpr std::size_t kResponseCacheCapacity = 1000;
// Lifetimes of a stored answer: single records live long, lists and searches
// go stale sooner.
inline constexpr std::chrono::seconds kLongTtl{3600};
inline constexpr std::chrono::seconds kShortTtl{900};
inline constexpr std::chrono::seconds kCleanupPeriod{300};

using Instant = std::chrono::steady_clock::time_point;
// The monotonic clock a cache or a rate limiter reads; tests give their own.
using MonotonicClock = std::function<Instant()>;

struct CacheEntry {
  std::string value_json;
  // Fresh strictly before this instant.
  Instant expires_at;
  // The use stamp of the entry's insert or latest hit; unique within a store.
  std::uint64_t last_used = 0;
};

// Every operation on a store runs under its cache's store lock.
struct CacheStore {
  std::unordered_map<std::string, CacheEntry> entries;
  std::size_t capacity = 0;
  // Raised by one at every insert and every hit; its values are the stamps.
  std::uint64_t use_counter = 0;
  MonotonicClock clock;
};

struct LockedCacheStore {
  std::mutex mutex;
  CacheStore store;
};

// One mutex per key that guards no data: whoever holds it is the one caller
// fetching that key.
struct KeyLockTable {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> locks;
};

// Copies share the same store and key locks.
struct ApiCache {
  std::shared_ptr<LockedCacheStore> store;
  std::shared_ptr<KeyLockTable> key_locks;
};

ApiCache create_api_cache(std::size_t capacity, MonotonicClock clock = std::chrono::steady_clock::now);

// The process-wide caches, made on first use.
ApiCache& modrinth_response_cache();
ApiCache& curseforge_response_cache();

// Stamps and stores the entry, replacing one under the same key. A new key
// that meets a full store first drops the expired entries, then the least
// recently used ones until there is room. The caller holds the store lock.
void insert_cache_entry(CacheStore& store, std::string key, CacheEntry entry);
// Raises the use counter and stamps the key's entry, when there is one.
void touch_cache_entry(CacheStore& store, std::string_view key);
// Drops every entry that has expired by now (one expiring exactly now too).
void purge_expired_entries_now(CacheStore& store);

// The mutex of the key, made when the key has none. It is not locked here: the
// caller locks it outside the table's own lock. Once the table holds 64 locks,
// those nobody else holds are dropped first.
std::shared_ptr<std::mutex> cache_key_lock(const ApiCache& cache, const std::string& key);

namespace detail {
// The fresh entry under the key, or null; an expired one is removed. The
// caller holds the store lock.
CacheEntry* fresh_entry(CacheStore& store, const std::string& key);
void store_text(const ApiCache& cache, const std::string& key, std::string text, bool long_ttl);
void log_serialize_failure(const std::string& error);
}  // namespace detail

// The value of the key's fresh entry read as T; none when there is no entry,
// it has expired (it is then removed) or its text does not read as T (it then
// stays, unstamped). A hit stamps the entry.
template <class T>
std::optional<T> cache_lookup(const ApiCache& cache, const std::string& key) {
  std::lock_guard lock(cache.store->mutex);
  CacheStore& store = cache.store->store;
  CacheEntry* entry = detail::fresh_entry(store, key);
  if (!entry) return std::nullopt;
  auto decoded = base::codec::from_json<T>(entry->value_json);
  if (!decoded) return std::nullopt;
  touch_cache_entry(store, key);
  return std::move(*decoded);
}

// Stores the value as compact JSON for the long or the short lifetime. A value
// that cannot be written is not stored (a warning is the only trace).
template <class T>
void cache_store(const ApiCache& cache, const std::string& key, const T& value, bool long_ttl) {
  auto text = base::codec::try_to_json(value);
  if (!text) {
    detail::log_serialize_failure(text.error());
    return;
  }
  detail::store_text(cache, key, std::move(*text), long_ttl);
}

// Drops the expired entries of the cache now and then every `period` until the
// token is cancelled, logging how many went when any did.
void run_cache_cleanup(std::chrono::nanoseconds period, const ApiCache& cache,
                       base::rt::CancellationToken token);
// The clean-up of both process-wide caches, every 300 seconds for the rest of
// the process; started once by the application's set-up.
void start_response_cache_cleanup();

}  // namespace corvane::catalog
