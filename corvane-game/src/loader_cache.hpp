// SPDX-License-Identifier: MIT
// The process-wide tables the loader lookups keep their lists in: an entry is
// served while it is younger than 300 seconds, replaced by the next successful
// fetch, and never removed (a stale entry is simply not served).
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace corvane::game::detail {

using LoaderClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kLoaderCacheLifetime{300};

template <class V>
class TimedCache {
 public:
  // A copy of the key's list when it is fresh at `now`.
  std::optional<V> fresh(const std::string& key, LoaderClock::time_point now) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (std::chrono::duration_cast<std::chrono::seconds>(now - it->second.second) >= kLoaderCacheLifetime) {
      return std::nullopt;
    }
    return it->second.first;
  }

  void store(const std::string& key, V value, LoaderClock::time_point now) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(key, std::pair{std::move(value), now});
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::pair<V, LoaderClock::time_point>> entries_;
};

}  // namespace corvane::game::detail
