// SPDX-License-Identifier: MIT
#include "corvane/logs/knowledge_base.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <unordered_map>

#include "corvane/base/log.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "lib/siphash.hpp"

namespace corvane::logs {

namespace log = base::log;
using base::Result;
using db::Row;

namespace {

constexpr std::string_view kTarget = "corvane_db::knowledge_base";

Result<SolutionRating> rating_from_row(const Row& row) {
  SolutionRating r;
  if (auto ok = row.read(r.solution_id, r.times_applied, r.times_helped, r.success_rate, r.last_used); !ok) {
    return std::unexpected(ok.error());
  }
  return r;
}

constexpr std::string_view kRatingColumns =
    "SELECT solution_id, times_applied, times_helped, success_rate, last_used FROM solution_ratings ";

}  // namespace

std::string rfc3339_utc_now() { return base::rfc3339_utc(std::chrono::system_clock::now()); }

std::string solution_key(const ProposedSolution& solution, std::string_view problem_signature) {
  if (solution.auto_fix_type) return fmt::format("{}-{}", problem_signature, *solution.auto_fix_type);
  std::vector<std::uint8_t> bytes(solution.title.begin(), solution.title.end());
  // The title is hashed as a string would be by the original id scheme: its
  // bytes followed by one 0xFF terminator.
  bytes.push_back(0xFF);
  return fmt::format("{}-manual-{:x}", problem_signature, siphash13_zero_key(bytes));
}

Result<KnowledgeBase> KnowledgeBase::create() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return KnowledgeBase(std::move(*conn));
}

Result<std::string> KnowledgeBase::record_feedback(std::string_view problem_signature,
                                                   std::string_view solution_id, bool helped,
                                                   const std::optional<std::string>& notes,
                                                   const std::optional<std::string>& instance_id) {
  std::string id = base::random_uuid_v4();
  auto saved = conn_->execute(
      "INSERT OR REPLACE INTO solution_feedback (id, problem_signature, solution_id, helped, applied_at, "
      "notes, "
      "instance_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      id, problem_signature, solution_id, helped ? 1 : 0, rfc3339_utc_now(), notes, instance_id);
  if (!saved) return std::unexpected(std::move(saved.error()));
  auto counts = conn_->query_optional(
      "SELECT COUNT(*) as times_applied, SUM(CASE WHEN helped = 1 THEN 1 ELSE 0 END) as times_helped FROM "
      "solution_feedback WHERE solution_id = ?1",
      [](const Row& row) { return row.read_pair<std::uint32_t, std::uint32_t>(); }, solution_id);
  if (!counts) return std::unexpected(std::move(counts.error()));
  auto [applied, helped_count] = counts->value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
  float rate = applied > 0 ? static_cast<float>(helped_count) / static_cast<float>(applied) : 0.0f;
  auto rated = conn_->execute(
      "INSERT OR REPLACE INTO solution_ratings (solution_id, times_applied, times_helped, success_rate, "
      "last_used) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      solution_id, applied, helped_count, rate, rfc3339_utc_now());
  if (!rated) return std::unexpected(std::move(rated.error()));
  log::info(kTarget, "Saved feedback for solution '{}': helped={}", solution_id, helped);
  return id;
}

Result<std::optional<SolutionRating>> KnowledgeBase::rating(std::string_view solution_id) {
  return conn_->query_optional(std::string(kRatingColumns) + "WHERE solution_id = ?1", rating_from_row,
                               solution_id);
}

Result<std::vector<SolutionRating>> KnowledgeBase::top_rated(std::uint32_t limit) {
  return conn_->query_all(
      std::string(kRatingColumns) +
          "WHERE times_applied >= 2 ORDER BY success_rate DESC, times_applied DESC LIMIT ?1",
      rating_from_row, limit);
}

Result<std::vector<SolutionFeedback>> KnowledgeBase::feedback_for_problem(
    std::string_view problem_signature) {
  return conn_->query_all(
      "SELECT id, problem_signature, solution_id, helped, applied_at, notes, instance_id FROM "
      "solution_feedback "
      "WHERE problem_signature = ?1 ORDER BY applied_at DESC",
      [](const Row& row) -> Result<SolutionFeedback> {
        SolutionFeedback f;
        std::int32_t helped = 0;
        if (auto ok = row.read(f.id, f.problem_signature, f.solution_id, helped, f.applied_at, f.notes,
                               f.instance_id);
            !ok) {
          return std::unexpected(ok.error());
        }
        f.helped = helped == 1;
        return f;
      },
      problem_signature);
}

Result<std::vector<PersonalizedSolution>> KnowledgeBase::personalize(
    std::span<const ProposedSolution> solutions, std::string_view problem_signature) {
  auto feedback = feedback_for_problem(problem_signature);
  if (!feedback) return std::unexpected(std::move(feedback.error()));
  std::set<std::string> helped_ids;
  for (const auto& f : *feedback) {
    if (f.helped) helped_ids.insert(f.solution_id);
  }
  std::vector<PersonalizedSolution> out;
  out.reserve(solutions.size());
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    std::string key = solution_key(solutions[i], problem_signature);
    PersonalizedSolution p{i, std::nullopt, false};
    // A failed lookup only costs the personal touch, never the proposal.
    if (auto r = rating(key); r && *r) p.personal_rating = std::move(**r);
    p.personally_recommended =
        helped_ids.contains(key) || (p.personal_rating && p.personal_rating->success_rate >= 0.75f &&
                                     p.personal_rating->times_applied >= 2);
    out.push_back(std::move(p));
  }
  auto score = [](const PersonalizedSolution& p) {
    return p.personal_rating ? p.personal_rating->success_rate : 0.0f;
  };
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    if (a.personally_recommended != b.personally_recommended) return a.personally_recommended;
    return score(a) > score(b);
  });
  return out;
}

Result<KnowledgeBaseStats> KnowledgeBase::stats() {
  KnowledgeBaseStats s;
  auto feedback = conn_->query_value<std::uint32_t>("SELECT COUNT(*) FROM solution_feedback");
  if (!feedback) return std::unexpected(std::move(feedback.error()));
  s.total_feedback = feedback->value_or(0);
  auto solutions = conn_->query_value<std::uint32_t>("SELECT COUNT(*) FROM solution_ratings");
  if (!solutions) return std::unexpected(std::move(solutions.error()));
  s.total_solutions = solutions->value_or(0);
  // An empty set averages to NULL, which counts as 0 like any failure here.
  auto avg =
      conn_->query_value<float>("SELECT AVG(success_rate) FROM solution_ratings WHERE times_applied >= 2");
  s.avg_success_rate = avg && *avg ? **avg : 0.0f;
  return s;
}

Result<std::uint64_t> KnowledgeBase::cleanup_old_feedback(std::uint32_t days) {
  auto cutoff = std::chrono::system_clock::now() - std::chrono::seconds(std::int64_t{days} * 86400);
  auto deleted =
      conn_->execute("DELETE FROM solution_feedback WHERE applied_at < ?1", base::rfc3339_utc(cutoff));
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  log::info(kTarget, "Cleaned up {} old feedback records", *deleted);
  return static_cast<std::uint64_t>(*deleted);
}

}  // namespace corvane::logs
