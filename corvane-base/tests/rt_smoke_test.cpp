// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/base/rt/pool.hpp"

namespace corvane::base::rt {

TEST(Runtime, BlockingJobTurnsExceptionIntoJoinError) {
  auto ok = run_blocking([] { return 41 + 1; });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 42);
  auto failed = run_blocking([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code(), "TASK_ERROR");
  EXPECT_EQ(failed.error().display(), "Join error: boom");
}

}  // namespace corvane::base::rt
