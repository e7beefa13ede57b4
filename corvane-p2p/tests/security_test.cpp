// SPDX-License-Identifier: MIT
#include "corvane/p2p/security.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"

namespace corvane::p2p {
namespace {

using namespace std::chrono_literals;

TEST(PeerRateLimiter, MadeWithItsLimitPeriodAndAnEmptyTable) {
  const PeerRateLimiter limiter(60, 60);
  EXPECT_EQ(limiter.max_requests(), 60u);
  EXPECT_EQ(limiter.period(), 60s);
  EXPECT_EQ(limiter.peer_count(), 0u);
}

TEST(PeerRateLimiter, AdmitsSixtyPerSlidingMinutePerPeer) {
  PeerRateLimiter limiter(60, 60);
  const auto t0 = PeerRateLimiter::Clock::now();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(limiter.admit("peer-a", t0 + i * 100ms)) << i;
  base::log::Capture capture;
  EXPECT_FALSE(limiter.admit("peer-a", t0 + 59s));
  EXPECT_TRUE(capture.contains(base::log::Level::Warn, "Rate limit exceeded for peer: peer-a"));
  // Other peers have their own count; copies share the table.
  PeerRateLimiter shared = limiter;
  EXPECT_TRUE(shared.admit("peer-b", t0 + 59s));
  // The oldest request turns 60 seconds old: one more is admitted.
  EXPECT_TRUE(limiter.admit("peer-a", t0 + 60s));
  EXPECT_FALSE(limiter.admit("peer-a", t0 + 60s + 50ms));
  EXPECT_TRUE(limiter.admit("peer-a", t0 + 60s + 100ms));
}

TEST(PeerRateLimiter, PruningForgetsPeersWhoseRequestsAreAllOld) {
  PeerRateLimiter limiter(2, 60);
  const auto t0 = PeerRateLimiter::Clock::now();
  ASSERT_TRUE(limiter.admit("old", t0));
  ASSERT_TRUE(limiter.admit("recent", t0 + 30s));
  limiter.prune(t0 + 60s);
  EXPECT_EQ(limiter.peer_count(), 1u);
  limiter.prune(t0 + 90s);
  EXPECT_EQ(limiter.peer_count(), 0u);
}

}  // namespace
}  // namespace corvane::p2p
