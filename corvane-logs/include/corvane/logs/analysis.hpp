// SPDX-License-Identifier: MIT
// The analysis of one log text: the driver and its stages. Every function here
// is pure (apart from log lines) and never fails on the content of a log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/logs/records.hpp"

namespace corvane::logs {

// The log target of every line this library writes.
inline constexpr std::string_view kLogTarget = "corvane_logs";

// ---- Text helpers.
// True when some run of `text` equals `needle` with only A-Z folded to a-z.
bool contains_ignore_ascii_case(std::string_view text, std::string_view needle);
// Lines cut at each line feed, one carriage return before it dropped; a final
// line feed gives no extra empty line.
std::vector<std::string_view> split_log_lines(std::string_view text);

// ---- The driver.
LogAnalysisResult analyze_log_text(std::string_view text);
// Rank of a category among problems of equal severity (lower first).
int category_priority(ProblemCategory category);
// Severity down, category rank up, line number up (a problem without one first); stable.
void sort_problems(std::vector<DetectedProblem>& problems);

// ---- Per-line matching against the pattern base.
inline constexpr std::size_t kMaxMatchedProblems = 100;
std::vector<DetectedProblem> match_log_lines(const std::vector<std::string_view>& lines);
std::optional<DetectedProblem> match_log_line(std::atomic<std::size_t>& counter, std::uint32_t line_number,
                                              std::string_view line);

// ---- Problem finalisation.
std::vector<DetectedProblem> finalize_problems(std::vector<DetectedProblem> problems,
                                               const std::vector<std::string_view>& lines);
std::optional<std::string> extract_exception_class(std::string_view line);

// ---- Crash reports.
CrashInfo parse_crash_report(std::string_view text);
std::optional<std::string> select_culprit_mod(const std::vector<std::string>& stack_trace,
                                              const std::vector<ModInfo>& loaded_mods);
// The mod that owns a dotted frame such as "com.example.widgets.Gizmo.tick".
std::optional<std::string> mod_id_from_frame(std::string_view frame);
// The version written after the first of `markers` that gives one.
std::optional<std::string> version_after_markers(std::string_view text,
                                                 const std::vector<std::string_view>& markers);

// ---- Performance.
struct PerformanceLineFindings {
  struct Sample {
    std::string mod;
    float ms = 0;
  };
  std::optional<TpsIssue> tps_issue;
  std::optional<MemoryIssue> heap_issue;
  std::optional<MemoryIssue> gc_issue;
  std::optional<LagSpike> tick_lag_spike;
  std::optional<LagSpike> overload_spike;
  std::optional<Sample> tick_sample;
  std::optional<Sample> profiler_sample;
  std::optional<std::uint64_t> entity_count;
  std::optional<std::uint64_t> chunk_count;
  std::optional<LagSpike> chunk_load_spike;
};
PerformanceLineFindings scan_performance_line(std::string_view line);
std::optional<PerformanceAnalysis> analyze_performance(const std::vector<std::string_view>& lines);

// ---- Grouping.
std::vector<ErrorGroup> group_errors(const std::vector<DetectedProblem>& problems);

}  // namespace corvane::logs
