// SPDX-License-Identifier: MIT
#include <array>

#include "corvane/logs/analysis.hpp"
#include "corvane/logs/patterns.hpp"
#include "parallel.hpp"

namespace corvane::logs {

namespace {

// A line is looked at only when it holds one of these words; most log lines
// hold none and never reach a regular expression.
constexpr std::array<std::string_view, 22> kErrorKeywords{
    "error",    "exception",    "failed",      "missing",     "requires",  "crash",   "corrupt", "invalid",
    "conflict", "incompatible", "outofmemory", "unsupported", "duplicate", "mixin",   "kubejs",  "warn",
    "fatal",    "unable",       "cannot",      "not found",   "nosuch",    "abstract"};

// Lines that report success even though they hold a keyword.
constexpr std::array<std::string_view, 11> kNoisePhrases{
    "loaded successfully",       "completed successfully",   "initialized successfully",
    "registered successfully",   "shutting down gracefully", "saving world",
    "this method is deprecated", "experimental feature",     "running in dev environment",
    "connection established",    "handshake completed"};

bool contains_any(std::string_view line, auto const& words) {
  for (std::string_view w : words) {
    if (contains_ignore_ascii_case(line, w)) return true;
  }
  return false;
}

}  // namespace

std::optional<DetectedProblem> match_log_line(std::atomic<std::size_t>& counter, std::uint32_t line_number,
                                              std::string_view line) {
  if (counter.load() >= kMaxMatchedProblems) return std::nullopt;
  if (!contains_any(line, kErrorKeywords)) return std::nullopt;
  if (contains_any(line, kNoisePhrases)) return std::nullopt;
  const auto& registry = pattern_registry();
  for (std::size_t index : matching_pattern_indices(line)) {
    const CrashPattern& pattern = registry[index];
    auto groups = pattern.captures(line);
    if (!groups) continue;
    if (auto found = pattern.handler(*groups, line, line_number)) {
      counter.fetch_add(1);
      return found;
    }
  }
  return std::nullopt;
}

std::vector<DetectedProblem> match_log_lines(const std::vector<std::string_view>& lines) {
  std::atomic<std::size_t> counter{0};
  auto per_line = detail::parallel_map<std::optional<DetectedProblem>>(lines.size(), [&](std::size_t i) {
    return match_log_line(counter, static_cast<std::uint32_t>(i + 1), lines[i]);
  });
  std::vector<DetectedProblem> out;
  for (auto& p : per_line) {
    if (p) out.push_back(std::move(*p));
  }
  return out;
}

}  // namespace corvane::logs
