// SPDX-License-Identifier: MIT
// What players reported after applying crash solutions, the success rating of
// each solution, and the reordering of proposed solutions by that history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::logs {

struct SolutionFeedback {
  std::string id;
  std::string problem_signature;
  std::string solution_id;
  bool helped = false;
  std::string applied_at;
  std::optional<std::string> notes;
  std::optional<std::string> instance_id;
};

struct SolutionRating {
  std::string solution_id;
  std::uint32_t times_applied = 0;
  std::uint32_t times_helped = 0;
  float success_rate = 0;
  std::string last_used;
};

struct KnowledgeBaseStats {
  std::uint32_t total_feedback = 0;
  std::uint32_t total_solutions = 0;
  float avg_success_rate = 0;
};

// The forms the interface receives: every key always written, in this order,
// an absent value as null.
CORVANE_RECORD(SolutionFeedback, "SolutionFeedback", field(&SolutionFeedback::id, "id"),
               field(&SolutionFeedback::problem_signature, "problem_signature"),
               field(&SolutionFeedback::solution_id, "solution_id"),
               field(&SolutionFeedback::helped, "helped"), field(&SolutionFeedback::applied_at, "applied_at"),
               field(&SolutionFeedback::notes, "notes"), field(&SolutionFeedback::instance_id, "instance_id"))
CORVANE_RECORD(SolutionRating, "SolutionRating", field(&SolutionRating::solution_id, "solution_id"),
               field(&SolutionRating::times_applied, "times_applied"),
               field(&SolutionRating::times_helped, "times_helped"),
               field(&SolutionRating::success_rate, "success_rate"),
               field(&SolutionRating::last_used, "last_used"))
CORVANE_RECORD(KnowledgeBaseStats, "KnowledgeBaseStats",
               field(&KnowledgeBaseStats::total_feedback, "total_feedback"),
               field(&KnowledgeBaseStats::total_solutions, "total_solutions"),
               field(&KnowledgeBaseStats::avg_success_rate, "avg_success_rate"))

// What the knowledge base needs of a proposed solution: its title, and the
// type tag of its automatic fix when it has one ("remove_mod", ...).
struct ProposedSolution {
  std::string title;
  std::optional<std::string> auto_fix_type;
};

// The personal view of one proposed solution; `index` points into the list
// given to `personalize`, so the caller keeps its own solution records.
struct PersonalizedSolution {
  std::size_t index = 0;
  std::optional<SolutionRating> personal_rating;
  bool personally_recommended = false;
};

// The stable id of a proposed solution: "{signature}-{fix type}", or for a
// solution without a fix "{signature}-manual-{hex SipHash-1-3 of the title}".
std::string solution_key(const ProposedSolution& solution, std::string_view problem_signature);

// The current UTC time as RFC 3339 with the offset "+00:00" and the fewest of
// 0, 3, 6 or 9 fraction digits that hold it exactly.
std::string rfc3339_utc_now();

// Holds one pooled connection for its lifetime. Database failures carry the
// SQLite text in the error's `text`.
class KnowledgeBase {
 public:
  static base::Result<KnowledgeBase> create();
  explicit KnowledgeBase(db::PooledConn conn) : conn_(std::move(conn)) {}

  base::Result<std::string> record_feedback(std::string_view problem_signature, std::string_view solution_id,
                                            bool helped, const std::optional<std::string>& notes,
                                            const std::optional<std::string>& instance_id);
  base::Result<std::optional<SolutionRating>> rating(std::string_view solution_id);
  base::Result<std::vector<SolutionRating>> top_rated(std::uint32_t limit);
  base::Result<std::vector<SolutionFeedback>> feedback_for_problem(std::string_view problem_signature);
  // Recommended solutions first, then by personal success rate; stable otherwise.
  base::Result<std::vector<PersonalizedSolution>> personalize(std::span<const ProposedSolution> solutions,
                                                              std::string_view problem_signature);
  base::Result<KnowledgeBaseStats> stats();
  base::Result<std::uint64_t> cleanup_old_feedback(std::uint32_t days);

 private:
  db::PooledConn conn_;
};

}  // namespace corvane::logs
