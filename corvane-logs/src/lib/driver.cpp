// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <chrono>
#include <set>

#include "corvane/base/log.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ms(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Lines that begin a game session; only the last session is analysed, so an
// old crash earlier in the same file is not reported again.
constexpr std::array<std::string_view, 5> kSessionStartMarkers{
    "setting user:", "Starting minecraft server", "Loading Minecraft", "Starting integrated minecraft server",
    "Preparing start region"};
// The shortest marker; shorter lines cannot hold any.
constexpr std::size_t kShortestMarker = 13;

std::vector<Optimization> launch_argument_advice(std::string_view text) {
  std::vector<Optimization> out;
  if (text.find("-Xmx2G") != std::string_view::npos || text.find("-Xmx2048") != std::string_view::npos) {
    out.push_back({"Увеличить выделенную память", "2GB RAM может быть недостаточно для модпаков",
                   "Улучшит стабильность", IncreaseRam{6144}});
  }
  if (text.find("-XX:+UseConcMarkSweepGC") != std::string_view::npos) {
    out.push_back({"Обновить JVM аргументы", "CMS GC устарел, используйте G1GC или ZGC",
                   "Улучшит производительность", ChangeJvmArg{"-XX:+UseConcMarkSweepGC", "-XX:+UseG1GC"}});
  }
  return out;
}

}  // namespace

int category_priority(ProblemCategory category) {
  switch (category) {
    case ProblemCategory::JavaIssue: return 0;
    case ProblemCategory::MissingDependency: return 1;
    case ProblemCategory::VersionMismatch: return 2;
    case ProblemCategory::CorruptedFile: return 3;
    case ProblemCategory::MemoryIssue: return 4;
    case ProblemCategory::CrashDuringStartup: return 5;
    case ProblemCategory::ModConflict: return 6;
    case ProblemCategory::ConfigError: return 7;
    case ProblemCategory::RenderingError: return 8;
    case ProblemCategory::AudioError: return 9;
    case ProblemCategory::NetworkError: return 10;
    case ProblemCategory::CrashDuringGameplay: return 11;
    case ProblemCategory::PermissionError: return 12;
    case ProblemCategory::Unknown: return 99;
  }
  return 99;
}

void sort_problems(std::vector<DetectedProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(), [](const DetectedProblem& a, const DetectedProblem& b) {
    if (a.severity != b.severity) return a.severity > b.severity;
    const int pa = category_priority(a.category);
    const int pb = category_priority(b.category);
    if (pa != pb) return pa < pb;
    return a.line_number < b.line_number;  // none orders before any number
  });
}

LogAnalysisResult analyze_log_text(std::string_view text) {
  const auto start = Clock::now();
  const std::vector<std::string_view> all_lines = split_log_lines(text);
  const std::size_t total = all_lines.size();

  std::size_t session_start = 0;
  bool found = false;
  for (std::size_t i = total; i-- > 0;) {
    const std::string_view line = all_lines[i];
    if (line.size() < kShortestMarker) continue;
    if (std::any_of(kSessionStartMarkers.begin(), kSessionStartMarkers.end(),
                    [&](std::string_view m) { return contains_ignore_ascii_case(line, m); })) {
      session_start = i;
      found = true;
      break;
    }
  }
  if (found) {
    base::log::info(kLogTarget,
                    "📍 Found last session start at line {} (analyzing {} lines from current session only)",
                    session_start + 1, total - session_start);
  } else {
    base::log::warn(kLogTarget,
                    "⚠️  No session marker found, analyzing all {} lines (might include old logs!)",
                    total);
  }
  const std::vector<std::string_view> session(all_lines.begin() + static_cast<std::ptrdiff_t>(session_start),
                                              all_lines.end());
  base::log::debug(kLogTarget, "Analyzing {} lines from current session (total log: {} lines)",
                   session.size(), total);

  LogAnalysisResult result;
  if (text.find("---- Minecraft Crash Report ----") != std::string_view::npos) {
    result.crash_info = parse_crash_report(text);
  }

  const auto match_start = Clock::now();
  std::vector<DetectedProblem> matched = match_log_lines(session);
  std::vector<DetectedProblem> problems;
  std::set<std::string> titles;
  for (auto& p : matched) {
    if (titles.insert(p.title).second) problems.push_back(std::move(p));
  }
  base::log::info(kLogTarget, "Pattern matching completed in {}ms ({} problems found)",
                  elapsed_ms(match_start), problems.size());
  sort_problems(problems);

  const auto finalize_start = Clock::now();
  problems = finalize_problems(std::move(problems), session);
  base::log::debug(kLogTarget, "Post-processing completed in {}ms ({} problems after dedup)",
                   elapsed_ms(finalize_start), problems.size());

  for (const auto& p : problems) {
    if (p.severity == Severity::Critical) ++result.summary.critical_count;
    if (p.severity == Severity::Error) ++result.summary.error_count;
    if (p.severity == Severity::Warning) ++result.summary.warning_count;
  }

  const auto advice_start = Clock::now();
  result.optimizations = launch_argument_advice(text);
  base::log::debug(kLogTarget, "Optimization generation completed in {}ms ({} suggestions)",
                   elapsed_ms(advice_start), result.optimizations.size());
  result.summary.parse_time_ms = elapsed_ms(start);
  result.summary.total_lines = static_cast<std::uint32_t>(total);

  result.error_groups = group_errors(problems);
  result.performance = analyze_performance(session);
  base::log::info(kLogTarget, "⚡ Total log analysis completed in {}ms (lines: {}, problems: {}, groups: {})",
                  result.summary.parse_time_ms, total, problems.size(), result.error_groups.size());
  result.problems = std::move(problems);
  return result;
}

}  // namespace corvane::logs
