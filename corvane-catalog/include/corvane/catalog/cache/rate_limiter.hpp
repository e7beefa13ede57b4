// SPDX-License-Identifier: MIT
// Token buckets that pace the requests to a catalogue: a full bucket lets a
// burst of `capacity` requests through at once, then requests pass at the
// refill rate. Waiting callers hold no lock and reserve nothing: whoever comes
// first after a token has accrued takes it.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "corvane/catalog/cache/api_cache.hpp"

namespace corvane::catalog {

class RateLimiter {
 public:
  // A full bucket. `capacity` must be at least 1 and `refill_rate` (tokens per
  // second) positive, or no token could ever be taken.
  RateLimiter(double capacity, double refill_rate, MonotonicClock clock = std::chrono::steady_clock::now);
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // One attempt: brings the bucket up to date and takes a token when a whole
  // one is there (none is answered), else answers how long until one is.
  std::optional<std::chrono::nanoseconds> try_take_token();

 private:
  std::mutex mutex_;
  double capacity_;
  double refill_rate_;
  MonotonicClock clock_;
  double tokens_;
  Instant last_refill_;
};

// Returns once one token has been taken, sleeping while the bucket is empty.
void acquire_rate_limit_token(RateLimiter& limiter);

// The process-wide limiters, made full on first use: Modrinth 10 tokens
// refilled at 5 per second, CurseForge 5 tokens at 2 per second.
RateLimiter& modrinth_rate_limiter();
RateLimiter& curseforge_rate_limiter();

}  // namespace corvane::catalog
