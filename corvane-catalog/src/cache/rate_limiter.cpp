// SPDX-License-Identifier: MIT
#include "corvane/catalog/cache/rate_limiter.hpp"

#include <algorithm>
#include <cmath>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::catalog {

RateLimiter::RateLimiter(double capacity, double refill_rate, MonotonicClock clock)
    : capacity_(capacity),
      refill_rate_(refill_rate),
      clock_(std::move(clock)),
      tokens_(capacity),
      last_refill_(clock_()) {}

std::optional<std::chrono::nanoseconds> RateLimiter::try_take_token() {
  std::lock_guard lock(mutex_);
  const Instant now = clock_();
  const double elapsed = now > last_refill_ ? std::chrono::duration<double>(now - last_refill_).count() : 0.0;
  const double refilled = std::min(tokens_ + elapsed * refill_rate_, capacity_);
  last_refill_ = now;
  if (refilled >= 1.0) {
    tokens_ = refilled - 1.0;
    return std::nullopt;
  }
  tokens_ = refilled;
  // Rounded to the nearest nanosecond, a halfway case to the even count (the
  // default rounding mode).
  const double wait_ns = std::nearbyint((1.0 - refilled) / refill_rate_ * 1e9);
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(wait_ns));
}

void acquire_rate_limit_token(RateLimiter& limiter) {
  while (const auto wait = limiter.try_take_token()) base::rt::sleep_for(*wait);
}

RateLimiter& modrinth_rate_limiter() {
  static RateLimiter limiter(10.0, 5.0);
  return limiter;
}

RateLimiter& curseforge_rate_limiter() {
  static RateLimiter limiter(5.0, 2.0);
  return limiter;
}

}  // namespace corvane::catalog
