// SPDX-License-Identifier: MIT
// Samples of a server process, and the answer of "list" they carry.
#include "corvane/server/metrics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/server/events.hpp"
#include "corvane/server/players.hpp"
#include "corvane/testing/sleeper.hpp"
#include "server_events.hpp"

namespace corvane::server {
namespace {

TEST(PlayerList, TheAnswerToListGivesCountsAndNames) {
  struct Case {
    const char* reply;
    std::optional<PlayerListReply> parsed;
  };
  const Case cases[] = {
      {"There are 2 of a max of 20 players online: Alex, Steve", PlayerListReply{2, 20, {"Alex", "Steve"}}},
      {"There are 0 of a max of 20 players online:", PlayerListReply{0, 20, {}}},
      {"\xC2\xA7"
       "6There are \xC2\xA7"
       "c1\xC2\xA7"
       "6/\xC2\xA7"
       "c10\xC2\xA7"
       "6 players online:\xC2\xA7r Notch",
       PlayerListReply{1, 10, {"Notch"}}},
      {"There are 3/3 players: a,, b ,c", PlayerListReply{3, 3, {"a", "b", "c"}}},
      {"There are 2 of a max of 20 players online", std::nullopt},
      {"There are 1 of 2 in 3 worlds: x", std::nullopt},
      {"There are 99999999999 of a max of 20 players online: x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_player_list_reply(c.reply), c.parsed) << c.reply;
}

TEST(ServerMetrics, ASampleWithoutAProcessHasNeutralFiguresAndIsStored) {
  const ServerMetrics sample = collect_server_metrics("metrics-none");
  EXPECT_EQ(sample.memory, (ServerMemoryInfo{0, 0, 0, 0}));
  EXPECT_EQ(sample.cpu_percent, std::nullopt);
  EXPECT_EQ(sample.players, std::nullopt);
  EXPECT_EQ(get_server_metrics("metrics-none"), sample);
  EXPECT_TRUE(get_tps_history("metrics-none").empty());

  nlohmann::ordered_json expected =
      nlohmann::ordered_json::parse(R"({"timestamp":0,"uptime_seconds":0,"tps":null,
      "memory":{"heap_used":0,"heap_max":0,"rss":0,"virtual_mem":0},"players":null,
      "world":{"name":"","loaded_chunks":0,"entity_count":0,"tile_entity_count":0,"size_bytes":null},
      "dimensions":[],"mspt":null,"cpu_percent":null})");
  expected["timestamp"] = sample.timestamp;
  expected["uptime_seconds"] = sample.uptime_seconds;
  EXPECT_EQ(base::codec::to_json(sample), expected.dump());

  base::log::Capture capture;
  stop_metrics_collection("metrics-none");
  stop_metrics_collection("metrics-none");
  EXPECT_EQ(capture.lines("corvane_lib::server::metrics").size(), 2U);
  EXPECT_TRUE(
      capture.contains(base::log::Level::Info, "Stopped metrics collection for instance metrics-none"));
  EXPECT_EQ(get_server_metrics("metrics-none"), std::nullopt);
  stop_metrics_collection("metrics-none");
}

TEST(ServerMetrics, TheEventCarriesEveryFieldOfTheSampleKeysAscending) {
  const ServerMetrics sample{
      1'700'000'000'123,
      61,
      TpsSample{1'700'000'000'000, 19.5, 19.75, 18.25, 17.125},
      ServerMemoryInfo{1, 2, 3, 4},
      PlayerListReply{2, 20, {"Alex", "Steve"}},
      ServerWorldInfo{"world", 5, 6, 7, 8},
      {ServerDimensionInfo{"nether", 9, 10, 11}, ServerDimensionInfo{"end", 12, 13, 14}},
      0.1,
      12.3F};
  EXPECT_EQ(base::codec::to_json(metrics_event(sample)), base::codec::to_value(sample).dump());
  EXPECT_EQ(base::codec::to_json(metrics_event(ServerMetrics{})),
            base::codec::to_value(ServerMetrics{}).dump());
}

TEST(ServerMetrics, ALiveProcessIsMeasuredAndADeadOneReadsAsNothing) {
  auto events = std::make_shared<testing::EventLog>();
  init(events);
  ::corvane::testing::Sleeper sleeper;
  const pid_t child = sleeper.pid();
  ASSERT_GT(child, 0);
  base::log::Capture capture;
  start_metrics_collection("Live-Metrics ", static_cast<std::uint32_t>(child));
  EXPECT_TRUE(capture.contains(
      base::log::Level::Info,
      fmt::format("Started metrics collection for instance Live-Metrics  with pid {}", child)));
  const ServerMetrics live = collect_server_metrics("Live-Metrics ");
  EXPECT_GT(live.memory.rss, 0U);
  EXPECT_GE(live.memory.virtual_mem, live.memory.rss);
  EXPECT_TRUE(live.cpu_percent.has_value());
  // The event carries the id exactly as given, and the sample as the page has
  // always received it: its value tree's text, keys ascending.
  EXPECT_EQ(events->wait_for("server-metrics:Live-Metrics "), base::codec::to_value(live));
  EXPECT_EQ(events->texts().front(), base::codec::to_value(live).dump());

  sleeper.end();
  collect_server_metrics("Live-Metrics ");
  const auto dead = get_server_metrics("Live-Metrics ");
  ASSERT_TRUE(dead.has_value());
  EXPECT_EQ(dead->memory, (ServerMemoryInfo{0, 0, 0, 0}));
  EXPECT_EQ(dead->cpu_percent, std::nullopt);
  EXPECT_EQ(events->all().size(), 2U);

  stop_metrics_collection("Live-Metrics ");
  init(nullptr);
  EXPECT_EQ(get_server_metrics("Live-Metrics "), std::nullopt);
  stop_metrics_collection("Live-Metrics ");
}

}  // namespace
}  // namespace corvane::server
