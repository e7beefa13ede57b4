// SPDX-License-Identifier: MIT
// Signs of a slow game or server in one session, condensed into a health score.
#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"
#include "parallel.hpp"

namespace corvane::logs {

namespace {

constexpr float kTpsThreshold = 18.0f;
constexpr float kExpectedTps = 20.0f;
constexpr double kMemoryThreshold = 85.0;
constexpr std::uint64_t kGcThresholdMs = 100;
constexpr std::uint64_t kChunkLoadThresholdMs = 500;
constexpr float kTickSampleThresholdMs = 1.0f;
constexpr float kProfilerThresholdPercent = 5.0f;
constexpr float kProfilerPercentToMs = 0.5f;
constexpr std::uint64_t kEntityThreshold = 5000;
constexpr std::uint64_t kChunkThreshold = 1000;
constexpr float kSlowModThresholdMs = 5.0f;
constexpr std::size_t kMaxTpsIssues = 5, kMaxMemoryIssues = 5, kMaxLagSpikes = 10, kMaxSlowMods = 10;

struct Regexes {
  re2::RE2 tps, memory, gc, lag, tick_time, spark, chunk_load, entity_count, chunks;
};

const re2::RE2& checked(const re2::RE2& re, std::string_view failure) {
  if (!re.ok()) {
    base::log::error(kLogTarget, "{}", failure);
    std::abort();
  }
  return re;
}

const Regexes& regexes() {
  static const Regexes r{
      re2::RE2(R"((?i)(?:TPS|ticks per second)[:\s]+(\d+\.?\d*))"),
      re2::RE2(R"((?i)(?:Memory|Mem)[:\s]+(\d+)(?:MB|M)?/(\d+)(?:MB|M)?)"),
      re2::RE2(R"((?i)GC.*?(\d+)ms)"),
      re2::RE2(R"((?i)(?:server|tick)\s+(?:overloaded|lagging|running)\s+(\d+)ms\s+behind)"),
      re2::RE2(R"((?i)\[(\w+)\].*?tick.*?(\d+\.?\d*)ms)"),
      re2::RE2(R"((?i)(?:Spark|profiler).*?(\w+).*?(\d+\.?\d*)%)"),
      re2::RE2(R"((?i)chunk.*?load.*?(\d+)ms)"),
      re2::RE2(R"((?i)entities[:\s]+(\d+))"),
      re2::RE2(R"((?i)chunks[:\s]+(\d+))"),
  };
  static const bool ok = [] {
    checked(r.tps, "invalid TPS regex");
    checked(r.memory, "invalid memory regex");
    checked(r.gc, "invalid GC regex");
    checked(r.lag, "invalid lag regex");
    checked(r.tick_time, "invalid tick time regex");
    checked(r.spark, "invalid spark regex");
    checked(r.chunk_load, "invalid chunk load regex");
    checked(r.entity_count, "invalid entity count regex");
    checked(r.chunks, "invalid chunks regex");
    return true;
  }();
  (void)ok;
  return r;
}

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> read_decimal(std::string_view text) {
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

PerformanceLineFindings scan_performance_line(std::string_view line) {
  const Regexes& r = regexes();
  PerformanceLineFindings f;
  std::string a, b;
  if (re2::RE2::PartialMatch(line, r.tps, &a)) {
    if (auto tps = read_decimal(a); tps && *tps < kTpsThreshold) {
      f.tps_issue = TpsIssue{*tps, kExpectedTps, std::nullopt, std::string(line)};
    }
  }
  if (re2::RE2::PartialMatch(line, r.memory, &a, &b)) {
    const std::uint64_t used = read_unsigned(a).value_or(0);
    if (auto total = read_unsigned(b); total && *total != 0) {
      const double percent = static_cast<double>(used) / static_cast<double>(*total) * 100.0;
      if (percent > kMemoryThreshold) {
        const auto shown =
            static_cast<std::uint32_t>(std::min<double>(percent, std::numeric_limits<std::uint32_t>::max()));
        f.heap_issue = MemoryIssue{MemoryIssueType::HighHeapUsage, used, *total,
                                   fmt::format("Высокое использование памяти: {}%", shown)};
      }
    }
  }
  if (re2::RE2::PartialMatch(line, r.gc, &a)) {
    if (auto ms = read_unsigned(a); ms && *ms > kGcThresholdMs) {
      f.gc_issue = MemoryIssue{MemoryIssueType::FrequentGc, std::nullopt, std::nullopt,
                               fmt::format("Долгая сборка мусора (GC): {}ms", *ms)};
    }
  }
  if (re2::RE2::PartialMatch(line, r.lag, &a)) {
    if (auto ms = read_unsigned(a)) f.tick_lag_spike = LagSpike{*ms, std::nullopt, "Server tick lag"};
  }
  if (contains_ignore_ascii_case(line, "server overloaded") ||
      contains_ignore_ascii_case(line, "can't keep up")) {
    f.overload_spike = LagSpike{0, std::nullopt, "Server overloaded"};
  }
  if (re2::RE2::PartialMatch(line, r.tick_time, &a, &b)) {
    std::string name = base::to_lower_unicode(a);
    if (auto ms = read_decimal(b); ms && *ms > kTickSampleThresholdMs && !name.empty()) {
      f.tick_sample = PerformanceLineFindings::Sample{std::move(name), *ms};
    }
  }
  if (re2::RE2::PartialMatch(line, r.spark, &a, &b)) {
    std::string name = base::to_lower_unicode(a);
    if (auto percent = read_decimal(b); percent && *percent > kProfilerThresholdPercent && !name.empty()) {
      f.profiler_sample = PerformanceLineFindings::Sample{std::move(name), *percent * kProfilerPercentToMs};
    }
  }
  if (re2::RE2::PartialMatch(line, r.entity_count, &a)) f.entity_count = read_unsigned(a);
  if (re2::RE2::PartialMatch(line, r.chunks, &a)) f.chunk_count = read_unsigned(a);
  if (re2::RE2::PartialMatch(line, r.chunk_load, &a)) {
    if (auto ms = read_unsigned(a); ms && *ms > kChunkLoadThresholdMs) {
      f.chunk_load_spike = LagSpike{*ms, std::nullopt, "Slow chunk loading"};
    }
  }
  return f;
}

std::optional<PerformanceAnalysis> analyze_performance(const std::vector<std::string_view>& lines) {
  const auto findings = detail::parallel_map<PerformanceLineFindings>(
      lines.size(), [&](std::size_t i) { return scan_performance_line(lines[i]); });
  PerformanceAnalysis out;
  std::map<std::string, std::vector<float>> samples;
  std::vector<std::uint64_t> entities, chunks;
  for (const auto& f : findings) {
    if (f.tps_issue) out.tps_issues.push_back(*f.tps_issue);
    if (f.heap_issue) out.memory_issues.push_back(*f.heap_issue);
    if (f.gc_issue) out.memory_issues.push_back(*f.gc_issue);
    if (f.tick_lag_spike) out.lag_spikes.push_back(*f.tick_lag_spike);
    if (f.overload_spike) out.lag_spikes.push_back(*f.overload_spike);
    if (f.tick_sample) samples[f.tick_sample->mod].push_back(f.tick_sample->ms);
    if (f.profiler_sample) samples[f.profiler_sample->mod].push_back(f.profiler_sample->ms);
    if (f.entity_count) entities.push_back(*f.entity_count);
    if (f.chunk_count) chunks.push_back(*f.chunk_count);
    if (f.chunk_load_spike) out.lag_spikes.push_back(*f.chunk_load_spike);
  }
  if (!entities.empty()) {
    const auto most = *std::max_element(entities.begin(), entities.end());
    if (most > kEntityThreshold) {
      out.memory_issues.push_back(
          {MemoryIssueType::HighHeapUsage, std::nullopt, std::nullopt,
           fmt::format("Высокое количество entities: {} (может вызывать лаги)", most)});
    }
  }
  if (!chunks.empty()) {
    const auto most = *std::max_element(chunks.begin(), chunks.end());
    if (most > kChunkThreshold) {
      out.memory_issues.push_back(
          {MemoryIssueType::HighHeapUsage, std::nullopt, std::nullopt,
           fmt::format("Много загруженных чанков: {} (рекомендуется уменьшить render distance)", most)});
    }
  }
  for (const auto& [name, list] : samples) {
    float sum = 0;
    for (float v : list) sum += v;
    const float average = sum / static_cast<float>(list.size());
    if (average > kSlowModThresholdMs) out.slow_mods.push_back({name, average, 0.0f});
  }
  std::stable_sort(out.slow_mods.begin(), out.slow_mods.end(),
                   [](const SlowMod& a, const SlowMod& b) { return a.avg_tick_ms > b.avg_tick_ms; });
  if (out.slow_mods.size() > kMaxSlowMods) out.slow_mods.resize(kMaxSlowMods);
  if (out.memory_issues.size() > kMaxMemoryIssues) out.memory_issues.resize(kMaxMemoryIssues);
  if (out.lag_spikes.size() > kMaxLagSpikes) out.lag_spikes.resize(kMaxLagSpikes);
  if (out.tps_issues.size() > kMaxTpsIssues) out.tps_issues.resize(kMaxTpsIssues);
  if (out.tps_issues.empty() && out.memory_issues.empty() && out.lag_spikes.empty() &&
      out.slow_mods.empty()) {
    return std::nullopt;
  }

  int score = 100;
  auto subtract = [&](long long amount) { score = static_cast<int>(std::max<long long>(0, score - amount)); };
  if (!out.tps_issues.empty()) {
    float sum = 0;
    for (const auto& t : out.tps_issues) sum += t.current_tps;
    const float average = sum / static_cast<float>(out.tps_issues.size());
    const float deficit = std::clamp(kExpectedTps - average, 0.0f, 255.0f);
    subtract(3LL * static_cast<long long>(deficit));
  }
  subtract(5LL * static_cast<long long>(out.memory_issues.size()));
  subtract(2LL * static_cast<long long>(out.lag_spikes.size()));
  subtract(2LL * static_cast<long long>(out.slow_mods.size()));
  out.health_score = static_cast<std::uint8_t>(score);
  return out;
}

}  // namespace corvane::logs
