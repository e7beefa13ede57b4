// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "telemetry/jobs.hpp"

namespace corvane::app {
namespace {

TEST(SmallHelpers, TelemetryJobsTurnFailuresIntoNone) {
  EXPECT_EQ(run_telemetry_job([] { return 7; }), 7);
  EXPECT_EQ(run_telemetry_job([]() -> int { throw std::runtime_error("boom"); }), std::nullopt);
}

}  // namespace
}  // namespace corvane::app
