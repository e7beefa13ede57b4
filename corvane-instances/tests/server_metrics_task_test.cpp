// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/instances/launch.hpp"
#include "corvane/testing/sleeper.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

// Records the metrics calls; the process it watches is ended (and reaped)
// after a given number of samples.
class MetricsConsole final : public testing::NullConsole {
 public:
  MetricsConsole(::corvane::testing::Sleeper& child, int samples_before_end)
      : child_(child), samples_before_end_(samples_before_end) {}

  void start_server_metrics(std::string id, std::uint32_t pid) override {
    record(fmt::format("start {} {}", id, pid));
  }
  void collect_server_metrics(std::string id) override {
    record("collect " + id);
    if (--samples_before_end_ == 0) child_.end();
  }
  void stop_server_metrics(std::string id) override { record("stop " + id); }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
  ::corvane::testing::Sleeper& child_;
  int samples_before_end_;
};

// The task samples while the process lives and ends with one stop once it
// has gone; a process that is already gone gets a start and a stop only.
TEST(ServerMetricsTask, SamplesWhileTheProcessLivesThenStops) {
  struct Case {
    int samples_before_end;
    std::vector<std::string> tail;
  };
  for (const Case& c : {Case{2, {"collect srv", "collect srv", "stop srv"}}, Case{0, {"stop srv"}}}) {
    ::corvane::testing::Sleeper sleeper;
    const pid_t child = sleeper.pid();
    ASSERT_GT(child, 0);
    MetricsConsole console(sleeper, c.samples_before_end);
    if (c.samples_before_end == 0) sleeper.end();
    run_server_metrics("srv", static_cast<std::uint32_t>(child), console, std::chrono::milliseconds(5));
    std::vector<std::string> expected{fmt::format("start srv {}", child)};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(console.calls(), expected);
  }
}

}  // namespace
}  // namespace corvane::instances
