// SPDX-License-Identifier: MIT
#include "corvane/telemetry/jobs.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::telemetry {
namespace {

TEST(TelemetryJobs, TurnFailuresIntoNone) {
  EXPECT_EQ(run_telemetry_job([] { return 7; }), 7);
  EXPECT_EQ(run_telemetry_job([]() -> int { throw std::runtime_error("boom"); }), std::nullopt);
}

}  // namespace
}  // namespace corvane::telemetry
