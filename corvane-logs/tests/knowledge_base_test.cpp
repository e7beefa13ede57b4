// SPDX-License-Identifier: MIT
#include "corvane/logs/knowledge_base.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/database.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::logs {
namespace {

using corvane::testing::TempDir;

class KnowledgeBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db::init_database((dir / "launcher.db").string()));
    auto conn = pool.get();
    ASSERT_TRUE(conn.has_value());
    kb.emplace(std::move(*conn));
  }

  SolutionRating rating_of(const std::string& id) {
    auto r = kb->rating(id);
    EXPECT_TRUE(r && *r) << id;
    return r && *r ? **r : SolutionRating{};
  }

  void feedback(const std::string& signature, const std::string& solution, bool helped) {
    auto id = kb->record_feedback(signature, solution, helped, std::nullopt, std::nullopt);
    ASSERT_TRUE(id.has_value()) << id.error().display();
    EXPECT_TRUE(std::regex_match(
        *id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  }

  TempDir dir;
  db::ConnectionPool pool{(dir / "launcher.db").string()};
  std::optional<KnowledgeBase> kb;
};

TEST_F(KnowledgeBaseTest, RatingsFollowTheFeedback) {
  feedback("oom", "s1", true);
  auto r = rating_of("s1");
  EXPECT_EQ(std::tuple(r.times_applied, r.times_helped, r.success_rate), std::tuple(1u, 1u, 1.0f));
  feedback("other", "s1", false);
  r = rating_of("s1");
  EXPECT_EQ(std::tuple(r.times_applied, r.times_helped, r.success_rate), std::tuple(2u, 1u, 0.5f));
  // Feedback for the same problem and solution replaces the earlier one.
  feedback("other", "s1", true);
  feedback("other", "s1", false);
  r = rating_of("s1");
  EXPECT_EQ(std::tuple(r.times_applied, r.times_helped), std::tuple(2u, 1u));
  EXPECT_TRUE(r.last_used.ends_with("+00:00"));
  EXPECT_EQ(kb->rating("missing").value(), std::nullopt);

  auto rows = kb->feedback_for_problem("other");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_FALSE(rows->front().helped);

  auto bad = kb->record_feedback("p", "s", true, std::nullopt, std::string("no-such-instance"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code(), "DATABASE_ERROR");
}

TEST_F(KnowledgeBaseTest, TopRatedAndStats) {
  auto empty = kb->stats();
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(std::tuple(empty->total_feedback, empty->total_solutions, empty->avg_success_rate),
            std::tuple(0u, 0u, 0.0f));
  feedback("a", "once", true);
  feedback("a", "half", true);
  feedback("b", "half", false);
  feedback("a", "full2", true);
  feedback("b", "full2", true);
  feedback("a", "full3", true);
  feedback("b", "full3", true);
  feedback("c", "full3", true);
  auto top = kb->top_rated(10);
  ASSERT_TRUE(top.has_value());
  std::vector<std::string> ids;
  for (const auto& r : *top) ids.push_back(r.solution_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"full3", "full2", "half"}));
  auto s = kb->stats();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(std::tuple(s->total_feedback, s->total_solutions), std::tuple(8u, 4u));
  EXPECT_FLOAT_EQ(s->avg_success_rate, 2.5f / 3);

  auto removed = kb->cleanup_old_feedback(0);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, 8u);
  EXPECT_EQ(rating_of("full3").times_applied, 3u);  // ratings keep their counts
}

TEST_F(KnowledgeBaseTest, PersonalizeReordersByHistory) {
  std::vector<ProposedSolution> solutions = {
      {"Add more memory", std::string("increase_ram")},
      {"Reinstall the game", std::nullopt},
      {"Remove the mod", std::string("remove_mod")},
      {"Update Java", std::nullopt},
  };
  auto plain = kb->personalize(solutions, "oom");
  ASSERT_TRUE(plain.has_value());
  for (std::size_t i = 0; i < plain->size(); ++i) {
    EXPECT_EQ((*plain)[i].index, i);
    EXPECT_FALSE((*plain)[i].personally_recommended);
    EXPECT_FALSE((*plain)[i].personal_rating.has_value());
  }

  // Solution 3 helped with this very problem (a rate below 0.75 does not matter);
  // solution 2 has a strong record elsewhere; solution 1 only one good report.
  std::string key3 = solution_key(solutions[3], "oom");
  feedback("oom", key3, true);
  feedback("x", key3, false);
  feedback("y", key3, false);
  std::string key2 = solution_key(solutions[2], "oom");
  feedback("x", key2, true);
  feedback("y", key2, true);
  feedback("x", solution_key(solutions[1], "oom"), true);

  auto personal = kb->personalize(solutions, "oom");
  ASSERT_TRUE(personal.has_value());
  std::vector<std::size_t> order;
  for (const auto& p : *personal) order.push_back(p.index);
  // Recommended first by rate (2: 1.0, 3: 0.33), then 1 (rate 1.0) before 0 (none).
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 3, 1, 0}));
  EXPECT_TRUE((*personal)[0].personally_recommended);
  EXPECT_TRUE((*personal)[1].personally_recommended);
  EXPECT_FALSE((*personal)[2].personally_recommended);
}

TEST(SolutionKey, FixTagOrTitleHash) {
  ProposedSolution with_fix{"Remove the mod", std::string("remove_mod")};
  ProposedSolution manual{"Remove the mod", std::nullopt};
  EXPECT_EQ(solution_key(with_fix, "sig"), "sig-remove_mod");
  auto key = solution_key(manual, "sig");
  EXPECT_TRUE(std::regex_match(key, std::regex("sig-manual-[1-9a-f][0-9a-f]*")));
  EXPECT_NE(key, solution_key({"Remove the mods", std::nullopt}, "sig"));
}

TEST(Timestamps, Rfc3339UtcForm) {
  EXPECT_TRUE(std::regex_match(
      rfc3339_utc_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)")));
}

TEST(KnowledgeBaseJson, RecordsKeepEveryKeyInOrderWithNullForAbsentValues) {
  using base::codec::to_json;
  EXPECT_EQ(to_json(std::vector<SolutionFeedback>{}), "[]");
  EXPECT_EQ(to_json(std::vector<SolutionFeedback>{
                {"f1", "sig", "sol", true, "2025-01-01T00:00:00+00:00", std::nullopt, std::nullopt},
                {"f2", "sig", "sol", false, "t", "a \"note\"", "inst"}}),
            R"([{"id":"f1","problem_signature":"sig","solution_id":"sol","helped":true,)"
            R"("applied_at":"2025-01-01T00:00:00+00:00","notes":null,"instance_id":null},)"
            R"({"id":"f2","problem_signature":"sig","solution_id":"sol","helped":false,"applied_at":"t",)"
            R"("notes":"a \"note\"","instance_id":"inst"}])");
  EXPECT_EQ(to_json(std::vector<SolutionRating>{{"sig-remove_mod", 3, 2, 2.0f / 3.0f, "t"},
                                                {"x", 1, 1, 1.0f, "u"}}),
            R"([{"solution_id":"sig-remove_mod","times_applied":3,"times_helped":2,"success_rate":0.6666667,)"
            R"("last_used":"t"},{"solution_id":"x","times_applied":1,"times_helped":1,"success_rate":1.0,)"
            R"("last_used":"u"}])");
  EXPECT_EQ(to_json(KnowledgeBaseStats{4, 2, 0.5f}),
            R"({"total_feedback":4,"total_solutions":2,"avg_success_rate":0.5})");
  EXPECT_EQ(to_json(KnowledgeBaseStats{0, 0, std::numeric_limits<float>::quiet_NaN()}),
            R"({"total_feedback":0,"total_solutions":0,"avg_success_rate":null})");
}

}  // namespace
}  // namespace corvane::logs
