// SPDX-License-Identifier: MIT
#include "corvane/instances/generation.hpp"

#include <gtest/gtest.h>

namespace corvane::instances {
namespace {

TEST(LaunchGenerations, NumbersLaunchesAcrossInstances) {
  LaunchGenerationRegistry r;
  EXPECT_EQ(r.register_launch("a"), 1u);
  EXPECT_EQ(r.register_launch("b"), 2u);
  EXPECT_TRUE(r.is_current_launch("a", 1));
  EXPECT_FALSE(r.is_current_launch("c", 1));
}

TEST(LaunchGenerations, StopRequestsSurviveOneRelaunch) {
  LaunchGenerationRegistry r;
  r.mark_stop_requested("a");  // never registered: nothing recorded
  EXPECT_FALSE(r.take_stop_request("a", 0));
  r.register_launch("a");
  r.mark_stop_requested("a");
  r.register_launch("b");
  r.register_launch("a");  // 3
  EXPECT_FALSE(r.is_current_launch("a", 1));
  EXPECT_TRUE(r.take_stop_request("a", 1));
  EXPECT_FALSE(r.take_stop_request("a", 1));

  r.mark_stop_requested("a");  // (a, 3)
  r.register_launch("a");      // 4 keeps (a, 3)
  r.register_launch("a");      // 5 drops it
  EXPECT_FALSE(r.take_stop_request("a", 3));
}

TEST(LaunchGenerations, PrunesSupersededRequestsAtSixtyFour) {
  LaunchGenerationRegistry r;
  for (int i = 0; i < 63; ++i) {
    const auto id = "i" + std::to_string(i);
    r.register_launch(id);
    r.mark_stop_requested(id);
  }
  r.register_launch("old");
  r.mark_stop_requested("old");  // 64 pairs
  r.register_launch("x");
  r.mark_stop_requested("x");  // none superseded: 65
  EXPECT_TRUE(r.take_stop_request("old", 64));
  r.mark_stop_requested("old");
  r.register_launch("i0");  // (i0, 1) survives this one relaunch, but is superseded now
  r.register_launch("y");
  r.mark_stop_requested("y");  // prune removes (i0, 1)
  EXPECT_FALSE(r.take_stop_request("i0", 1));
  EXPECT_TRUE(r.take_stop_request("i1", 2));
}

}  // namespace
}  // namespace corvane::instances
