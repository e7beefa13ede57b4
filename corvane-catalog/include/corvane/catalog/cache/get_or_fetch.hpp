// SPDX-License-Identifier: MIT
// The one road of every cached catalogue request: a fresh cached answer is
// returned as it is; on a miss one caller per key fetches (the others wait on
// the key's lock and then find its answer) and a fetched value is stored.
// A failed fetch stores nothing, so the next caller fetches again.
#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/catalog/cache/api_cache.hpp"
#include "corvane/catalog/cache/rate_limiter.hpp"

namespace corvane::catalog {

// `fetch` takes no arguments and returns a base::Result<T>; it runs at most
// once per call, and only on a miss confirmed under the key's lock. The result
// is the cached value, the fetched one, or the fetch's error unchanged.
template <class F>
auto get_or_fetch(const ApiCache& cache, const std::string& key, bool long_ttl, F&& fetch)
    -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  using T = typename R::value_type;
  namespace log = base::log;
  if (auto hit = cache_lookup<T>(cache, key)) {
    log::debug(kCacheLogTarget, "Cache hit for: {}", key);
    return R(std::move(*hit));
  }
  const auto key_lock = cache_key_lock(cache, key);
  std::lock_guard held(*key_lock);
  if (auto hit = cache_lookup<T>(cache, key)) {
    log::debug(kCacheLogTarget, "Cache hit after in-flight wait for: {}", key);
    return R(std::move(*hit));
  }
  log::debug(kCacheLogTarget, "Cache miss for: {}", key);
  R fetched = fetch();
  if (fetched) cache_store(cache, key, *fetched, long_ttl);
  return fetched;
}

// get_or_fetch that takes one token from the limiter before the fetch a miss
// causes; a hit takes none.
template <class F>
auto get_or_fetch_rate_limited(const ApiCache& cache, const std::string& key, RateLimiter& limiter,
                               bool long_ttl, F&& fetch) -> std::invoke_result_t<F&> {
  return get_or_fetch(cache, key, long_ttl, [&] {
    acquire_rate_limit_token(limiter);
    return fetch();
  });
}

}  // namespace corvane::catalog
