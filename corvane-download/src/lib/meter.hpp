// SPDX-License-Identifier: MIT
// Speed and stall tracking of one transfer: a smoothed speed sampled at most
// every 100 ms, and a no-progress limit that shrinks as the speed grows, so a
// fast transfer that stops is noticed sooner than a slow one.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "corvane/download/manager.hpp"

namespace corvane::download {

class TransferMeter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TransferMeter(const DownloadConfig& config, Clock::time_point now = Clock::now())
      : stall_timeout_(config.stall_timeout),
        stall_min_speed_(config.stall_min_speed),
        last_progress_(now),
        last_sample_(now) {}

  // Takes the transfer's byte count so far; gives the smoothed speed in bytes per second.
  std::uint64_t record(std::uint64_t attempt_bytes, Clock::time_point now = Clock::now()) {
    last_progress_ = now;
    auto since = now - last_sample_;
    if (since < kSampleInterval) return to_u64(speed_);
    double elapsed = std::chrono::duration<double>(since).count();
    double delta = attempt_bytes > bytes_at_last_sample_
                       ? static_cast<double>(attempt_bytes - bytes_at_last_sample_)
                       : 0.0;
    double sample = elapsed > 0.0 ? std::min(delta / elapsed, kSpeedCap) : 0.0;
    speed_ = speed_ == 0.0 ? sample : 0.7 * speed_ + 0.3 * sample;
    bytes_at_last_sample_ = attempt_bytes;
    last_sample_ = now;
    return to_u64(speed_);
  }

  std::chrono::nanoseconds threshold() const {
    using std::chrono::seconds;
    if (speed_ >= 1'000'000.0) return seconds(15);
    if (speed_ >= 100'000.0) return seconds(30);
    if (speed_ >= static_cast<double>(stall_min_speed_)) return seconds(45);
    return stall_timeout_;
  }

  bool is_stalled(Clock::time_point now = Clock::now()) const { return now - last_progress_ > threshold(); }

 private:
  static constexpr auto kSampleInterval = std::chrono::milliseconds(100);
  static constexpr double kSpeedCap = 1'000'000'000.0;

  static std::uint64_t to_u64(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(v);
  }

  std::chrono::nanoseconds stall_timeout_;
  std::uint64_t stall_min_speed_;
  Clock::time_point last_progress_;
  double speed_ = 0.0;
  std::uint64_t bytes_at_last_sample_ = 0;
  Clock::time_point last_sample_;
};

}  // namespace corvane::download
