// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/logs/analysis.hpp"

namespace corvane::logs {
namespace {

TEST(PerformanceTest, FindingsAndHealthScore) {
  const std::vector<std::string_view> lines{
      "TPS: 12",        "TPS: 15",
      "TPS: 18.5",      "TPS: 17.9",
      "TPS: 19.5",      "Mem: 1800/2048",
      "Mem: 1700/2048", "GC pause 101ms",
      "GC pause 100ms", "Can't keep up! Running 2000ms behind",
  };
  // TPS 12, 15 and 17.9 (three issues, mean 14.97): 3 * 5 = 15; two memory
  // issues: 10; one overload spike: 2.
  auto perf = analyze_performance(lines);
  ASSERT_TRUE(perf);
  ASSERT_EQ(perf->tps_issues.size(), 3u);
  EXPECT_EQ(perf->tps_issues[0].current_tps, 12.0f);
  EXPECT_EQ(perf->tps_issues[0].log_line, "TPS: 12");
  ASSERT_EQ(perf->memory_issues.size(), 2u);
  EXPECT_EQ(perf->memory_issues[0].description, "Высокое использование памяти: 87%");
  EXPECT_EQ(perf->memory_issues[1].issue_type, MemoryIssueType::FrequentGc);
  ASSERT_EQ(perf->lag_spikes.size(), 1u);
  EXPECT_EQ(perf->lag_spikes[0].cause, "Server overloaded");
  EXPECT_EQ(perf->health_score, 73);
  EXPECT_FALSE(analyze_performance({"all quiet", "TPS: 19.5"}));
}

TEST(PerformanceTest, SlowModsAndCounts) {
  auto perf = analyze_performance(
      {"[gizmo] tick took 4ms", "[gizmo] tick took 8ms", "entities: 6000", "entities: 4000", "chunks: 1000"});
  ASSERT_TRUE(perf);
  ASSERT_EQ(perf->slow_mods.size(), 1u);
  EXPECT_EQ(perf->slow_mods[0].mod_id, "gizmo");
  EXPECT_EQ(perf->slow_mods[0].avg_tick_ms, 6.0f);
  ASSERT_EQ(perf->memory_issues.size(), 1u);
  EXPECT_EQ(perf->memory_issues[0].description, "Высокое количество entities: 6000 (может вызывать лаги)");
}

}  // namespace
}  // namespace corvane::logs
