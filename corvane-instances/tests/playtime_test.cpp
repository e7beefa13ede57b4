// SPDX-License-Identifier: MIT
#include "corvane/instances/playtime.hpp"

#include <gtest/gtest.h>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using namespace std::chrono_literals;
using testing::conn;
using testing::insert_row;
using testing::RecordingEvents;
using testing::reset_instances;

const PlayInstant t0{};

TEST(PlayCounting, TicksCreditAtMostNinetySecondsPerGap) {
  struct Case {
    std::chrono::milliseconds gap;
    std::int64_t secs;
  };
  for (const auto& c :
       {Case{30s, 30}, Case{10min, 90}, Case{90s, 90}, Case{90500ms, 90}, Case{29900ms, 29}}) {
    ActivePlaySession s(t0, {});
    s.tick(t0 + c.gap);
    EXPECT_EQ(s.counted_secs(), c.secs) << c.gap.count();
  }
  ActivePlaySession s(t0 + 10s, 120s);
  s.tick(t0 + 10s);
  s.tick(t0 + 5s);
  EXPECT_EQ(s.counted_secs(), 120);
  s.tick(t0 + 40s);
  EXPECT_EQ(s.counted_secs(), 150);
}

TEST(PlayCounting, EndBeforeLaterObservationsTakesThemBack) {
  ActivePlaySession s(t0, {});
  EXPECT_EQ(s.counted_until(t0 + 20s), 20);
  EXPECT_EQ(s.counted_until(t0 + 10min), 90);
  s.tick(t0 + 30s);
  s.tick(t0 + 60s);
  EXPECT_EQ(s.counted_until(t0 + 45s), 45);
  EXPECT_EQ(s.counted_until(t0 + 20s), 20);

  // Only the 16 kept intervals can be taken back; the first stays credited.
  ActivePlaySession long_run(t0, 600s);
  for (int i = 1; i <= 17; ++i) long_run.tick(t0 + i * 30s);
  EXPECT_EQ(long_run.counted_until(t0 + 10s), 630);
  EXPECT_GE(ActivePlaySession(t0 + 50s, {}).counted_until(t0), 0);
}

TEST(PlayTime, TextsAreWholeSecondsInUtc) {
  const auto parsed = parse_play_time("2024-05-01 10:00:00.5+03:00");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(play_time_text(*parsed), "2024-05-01T07:00:00Z");
  EXPECT_EQ(play_time_text(*parse_play_time("2025-03-01T12:00:05Z")), "2025-03-01T12:00:05Z");
  for (const char* bad :
       {"", "yesterday", "2025-13-01T00:00:00Z", "2025-03-01T12:00:05", "2025-03-01T12:00:05Zx"})
    EXPECT_FALSE(parse_play_time(bad).has_value()) << bad;
}

class PlaySessions : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_instances();
    ASSERT_TRUE(conn()->execute_batch("DELETE FROM play_sessions"));
  }
  void TearDown() override {
    // The registry is process-wide: leave nothing running for the next test.
    auto ids = conn()->query_all("SELECT id FROM play_sessions",
                                 [](const db::Row& r) { return r.get<std::int64_t>(0); });
    for (auto id : ids.value_or(std::vector<std::int64_t>{})) take_play_session(id);
  }
  static std::int64_t total_of(const std::string& id) {
    return conn()
        ->query_value<std::int64_t>("SELECT total_playtime FROM instances WHERE id = ?1", id)
        ->value_or(-1);
  }
  static std::int64_t open_row(const std::string& instance, const std::string& last_seen, std::int64_t secs) {
    auto c = conn();
    EXPECT_TRUE(c->execute("INSERT INTO play_sessions (instance_id, instance_name, started_at, last_seen_at, "
                           "duration_secs) VALUES (?1, ?1, '2025-03-01T10:00:00Z', ?2, ?3)",
                           instance, last_seen, secs)
                    .has_value());
    return c->last_insert_rowid();
  }
};

TEST_F(PlaySessions, LaunchOpensSessionAndEndClosesItOnce) {
  insert_row("a", "/x/a");
  const auto start = std::chrono::system_clock::now();
  auto session = mark_instance_running("a", "Alpha", start, 4242, PlayClock::now(), true);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  ASSERT_TRUE(session->has_value());
  const std::int64_t id = **session;
  auto row = conn()->query_optional(
      "SELECT i.status, i.pid, ps.duration_secs, ps.source, ps.outcome IS NULL, ps.last_seen_at = "
      "ps.started_at "
      "FROM instances i JOIN play_sessions ps ON ps.instance_id = i.id WHERE ps.id = ?1",
      [](const db::Row& r) -> Result<std::string> {
        std::string status, source;
        std::int64_t pid = 0, secs = 0;
        bool no_outcome = false, same = false;
        if (auto ok = r.read(status, pid, secs, source, no_outcome, same); !ok)
          return std::unexpected(ok.error());
        return fmt::format("{} {} {} {} {} {}", status, pid, secs, source, no_outcome, same);
      },
      id);
  EXPECT_EQ(row->value_or(""), "running 4242 0 launch true true");

  RecordingEvents events;
  emit_playtime_started(events, "a", id, start);
  end_playtime_session(events, id, PlayOutcome::Stopped, PlayClock::now());
  end_playtime_session(events, id, PlayOutcome::Exited, PlayClock::now());
  auto sent = events.events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload["session_id"], id);
  EXPECT_EQ(sent[0].payload["started_at"], play_time_text(start));
  EXPECT_EQ(sent[1].payload["type"], "ended");
  EXPECT_EQ(sent[1].payload["outcome"], "stopped");
  EXPECT_EQ(sent[1].payload["total_playtime"], total_of("a"));

  auto without = mark_instance_running("a", "Alpha", start, 7, PlayClock::now(), false);
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->has_value());
}

TEST_F(PlaySessions, ClosingAddsToTotalAndSurvivesDeletedInstance) {
  insert_row("a", "/x/a", "client", "total_playtime = 100");
  auto c = conn();
  const auto s1 = open_row("a", "2025-03-01T12:00:05Z", 720);
  auto closed = close_play_session_row(*c, s1, 720, "2025-03-01T12:00:05Z", PlayOutcome::Stopped);
  ASSERT_TRUE(closed.has_value());
  ASSERT_TRUE(closed->has_value());
  EXPECT_EQ((*closed)->total_playtime, 820);
  EXPECT_EQ(total_of("a"), 820);
  auto again = close_play_session_row(*c, s1, 720, "x", PlayOutcome::Exited);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());

  const auto gone = open_row("deleted", "2025-03-01T12:00:05Z", 30);
  RecordingEvents events;
  end_playtime_session(events, gone, PlayOutcome::Crashed, PlayClock::now());
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_TRUE(events.events()[0].payload["total_playtime"].is_null());
  EXPECT_EQ(events.events()[0].payload["session_secs"], 30);  // not registered: the stored time
}

TEST_F(PlaySessions, StartUpClosesAbandonedRowsAndAdoptsRunningGames) {
  insert_row("gone", "/x/gone", "client", "total_playtime = 0");
  insert_row("live", "/x/live");
  insert_row("fresh", "/x/fresh");
  const auto abandoned = open_row("gone", "2025-03-01T12:00:05Z", 1800);
  const auto older = open_row("live", "2025-03-01T12:00:05Z", 10);
  const auto newer = open_row("live", "2000-01-01T00:00:00Z", 7200);
  const auto future = open_row("later", "2999-01-01T00:00:00Z", 60);

  auto recovered = recover_play_sessions({{"live", "Live"}, {"fresh", "Fresh"}, {"later", "Later"}});
  ASSERT_TRUE(recovered.has_value()) << recovered.error().display();
  EXPECT_EQ(recovered->closed, 2u);
  EXPECT_EQ(recovered->adopted.at("live"), newer);
  EXPECT_EQ(recovered->adopted.at("later"), future);
  ASSERT_TRUE(recovered->adopted.contains("fresh"));

  auto state = [](std::int64_t id) {
    return conn()
        ->query_optional(
            "SELECT COALESCE(outcome, 'open') || ' ' || COALESCE(ended_at, '-') || ' ' || duration_secs FROM "
            "play_sessions WHERE id = ?1",
            [](const db::Row& r) { return r.get<std::string>(0); }, id)
        ->value_or("none");
  };
  EXPECT_EQ(state(abandoned), "interrupted 2025-03-01T12:00:05Z 1800");
  EXPECT_EQ(state(older), "interrupted 2025-03-01T12:00:05Z 10");
  EXPECT_EQ(state(newer), "open - 7200");
  EXPECT_EQ(total_of("gone"), 1800);

  // The adopted sessions count on from their stored time plus at most 90 s.
  auto taken = take_play_session(newer);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->counted_secs(), 7290);
  EXPECT_EQ(take_play_session(future)->counted_secs(), 60);
  EXPECT_EQ(take_play_session(recovered->adopted.at("fresh"))->counted_secs(), 0);

  // The next start without those games closes what this one adopted.
  auto next = recover_play_sessions({});
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->closed, 3u);
  EXPECT_TRUE(next->adopted.empty());
  auto nothing = recover_play_sessions({});
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(nothing->closed, 0u);
}

TEST_F(PlaySessions, StatisticsAddUpAndCountTheRunningGame) {
  insert_row("a", "/x/a", "client", "total_playtime = 300");
  insert_row("b", "/x/b", "client", "total_playtime = 300");
  auto c = conn();
  ASSERT_TRUE(c->execute_batch(
      "INSERT INTO play_sessions (instance_id, instance_name, started_at, ended_at, last_seen_at, "
      "duration_secs, "
      "source, outcome) VALUES "
      "('a', 'A', '2025-01-01T00:00:00Z', '2025-01-01T00:03:20Z', '2025-01-01T00:03:20Z', 200, 'launch', "
      "'exited'),"
      "('a', 'A', '2024-06-01T00:00:00Z', '2024-06-01T00:00:00Z', '2024-06-01T00:00:00Z', 100, 'import', "
      "'imported'),"
      "('b', 'B', '2025-02-01T00:00:00Z', '2025-02-01T00:05:00Z', '2025-02-01T00:05:00Z', 300, 'launch', "
      "'stopped'),"
      "('old', 'Old name', '2023-01-01T00:00:00Z', '2023-01-01T00:01:40Z', '2023-01-01T00:01:40Z', 100, "
      "'launch', 'crashed');"));
  auto running =
      start_playtime_session(*c, "a", "A", std::chrono::system_clock::now(), PlayClock::now() - 40s);
  ASSERT_TRUE(running.has_value());

  auto one = load_instance_playtime("a");
  ASSERT_TRUE(one.has_value()) << one.error().display();
  ASSERT_TRUE(one->current_session.has_value());
  EXPECT_EQ(one->current_session->session_id, *running);
  EXPECT_EQ(one->current_session->secs, 40);
  EXPECT_EQ(one->total_secs, 340);  // the stored total plus the running session
  EXPECT_EQ(one->sessions, 2);      // the import is no launch
  EXPECT_EQ(one->last_session_secs, 200);
  EXPECT_EQ(one->longest_session_secs, 200);

  auto stats = load_playtime_stats();
  ASSERT_TRUE(stats.has_value()) << stats.error().display();
  EXPECT_EQ(stats->total_secs, 200 + 100 + 300 + 100 + 40);
  EXPECT_EQ(stats->active_secs, 40);
  EXPECT_EQ(stats->sessions, 4);
  EXPECT_EQ(stats->first_played_at, "2023-01-01T00:00:00Z");
  ASSERT_EQ(stats->instances.size(), 3u);
  EXPECT_EQ(stats->instances[0].instance_id, "a");  // highest total first
  EXPECT_EQ(stats->instances[1].instance_id, "b");
  EXPECT_EQ(stats->instances[2].name, "Old name");
  EXPECT_FALSE(stats->instances[2].exists);
  std::int64_t sum = 0;
  for (const auto& i : stats->instances) sum += i.total_secs;
  EXPECT_EQ(sum, stats->total_secs);

  auto deleted = load_instance_playtime("old");
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(deleted->total_secs, 100);
  auto unknown = load_instance_playtime("nobody");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->total_secs, 0);
  EXPECT_FALSE(unknown->last_played_at || unknown->current_session || unknown->longest_session_secs);
  EXPECT_FALSE(get_instance_playtime("../x").has_value());
  EXPECT_EQ(base::codec::to_json(*unknown),
            R"({"instance_id":"nobody","total_secs":0,"sessions":0,"last_session_secs":null,)"
            R"("longest_session_secs":null,"last_played_at":null,"current_session":null})");
}

}  // namespace
}  // namespace corvane::instances

namespace corvane::instances {
namespace {

// Time carried over from another launcher counts once per source: a second
// import adds only what is new, and after the first copy was deleted its
// imported row moves to the new one.
class PlaytimeImport : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_instances();
    ASSERT_TRUE(testing::conn()->execute_batch("DELETE FROM play_sessions"));
  }
  static base::Status import(const std::string& id, std::int64_t secs,
                             std::optional<std::string> last_played = std::nullopt) {
    return import_playtime(*testing::conn(), id, "name-" + id, secs, last_played, "prism:/home/u/inst");
  }
  static std::string column(const std::string& sql, const std::string& id) {
    auto v = testing::conn()->query_value<std::optional<std::string>>(sql, id);
    return v && *v && **v ? ***v : "NULL";
  }
  static std::vector<std::pair<std::string, std::int64_t>> rows() {
    return testing::conn()
        ->query_all(
            "SELECT instance_id, duration_secs FROM play_sessions WHERE source = 'import' AND "
            "outcome = 'imported' ORDER BY id",
            [](const db::Row& r) -> Result<std::pair<std::string, std::int64_t>> {
              return std::pair{*r.get<std::string>(0), *r.get<std::int64_t>(1)};
            })
        .value_or(std::vector<std::pair<std::string, std::int64_t>>{});
  }
  static std::int64_t total_of(const std::string& id) {
    return testing::conn()
        ->query_value<std::int64_t>("SELECT total_playtime FROM instances WHERE id = ?1", id)
        ->value_or(-1);
  }
};

TEST_F(PlaytimeImport, AddsOnlyWhatEarlierImportsOfTheSourceDidNotBring) {
  testing::insert_row("a", "/x/a", "client", "total_playtime = 10");
  ASSERT_TRUE(import("a", 0));
  EXPECT_TRUE(rows().empty());
  ASSERT_TRUE(import("a", 5400, "2024-05-01 10:00:00+03:00"));
  EXPECT_EQ(total_of("a"), 5410);
  EXPECT_EQ(column("SELECT last_played FROM instances WHERE id = ?1", "a"), "2024-05-01T07:00:00Z");
  EXPECT_EQ(column("SELECT started_at FROM play_sessions WHERE instance_id = ?1", "a"),
            "2024-05-01T07:00:00Z");
  ASSERT_TRUE(import("a", 5400));
  ASSERT_TRUE(import("a", 3600));
  EXPECT_EQ(total_of("a"), 5410);
  ASSERT_TRUE(import("a", 7200, "not a time"));
  EXPECT_EQ(total_of("a"), 7210);
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::int64_t>>{{"a", 5400}, {"a", 1800}}));
  EXPECT_EQ(column("SELECT last_played FROM instances WHERE id = ?1", "a"), "2024-05-01T07:00:00Z");
}

TEST_F(PlaytimeImport, RowOfADeletedCopyMovesToTheNewOne) {
  testing::insert_row("old", "/x/old");
  ASSERT_TRUE(import("old", 5400));
  ASSERT_TRUE(testing::conn()->execute_batch("DELETE FROM instances WHERE id = 'old'"));
  testing::insert_row("new", "/x/new", "client", "last_played = '2023-01-01T00:00:00Z'");
  ASSERT_TRUE(import("new", 7200, "2024-05-01T10:00:00Z"));
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::int64_t>>{{"new", 7200}}));
  EXPECT_EQ(total_of("new"), 7200);
  EXPECT_EQ(column("SELECT instance_name FROM play_sessions WHERE instance_id = ?1", "new"), "name-new");
  EXPECT_EQ(column("SELECT last_played FROM instances WHERE id = ?1", "new"), "2023-01-01T00:00:00Z");
}

}  // namespace
}  // namespace corvane::instances
