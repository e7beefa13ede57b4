// SPDX-License-Identifier: MIT

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/instance_logs.hpp"

namespace corvane::logs {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;

namespace {

// Bumped whenever the analysis changes what it finds, so old cache rows are ignored.
constexpr std::int64_t kAnalyzerVersion = 1;

std::string slug_of(std::string_view label) {
  std::string slug = base::to_lower_unicode(label);
  std::replace(slug.begin(), slug.end(), ' ', '_');
  return slug;
}

// The blocking-pool job's value; a job that failed itself counts as `fallback`.
template <class F, class T>
T on_blocking_pool(F&& f, T fallback) {
  auto done = base::rt::run_blocking([&]() -> Result<T> { return f(); });
  return done ? std::move(*done) : std::move(fallback);
}

}  // namespace

Result<std::string> read_log_file(const fs::path& path) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) return std::unexpected(LauncherError::from_errno(ec.value(), path.string()));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, path.string()));
  const std::uint64_t skip = size > kMaxLogReadBytes ? size - kMaxLogReadBytes : 0;
  if (skip > 0 && !in.seekg(static_cast<std::streamoff>(skip))) {
    return std::unexpected(LauncherError::from_errno(EIO, path.string()));
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(std::min(size - skip, kMaxLogReadBytes)));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::unexpected(LauncherError::from_errno(EIO, path.string()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

Result<std::vector<InstanceLogFile>> list_instance_log_files(std::string_view instance_id) {
  auto dir = base::instance_dir(instance_id);
  if (!dir) return std::unexpected(std::move(dir.error()));
  return on_blocking_pool([&] { return find_instance_log_files(*dir); }, std::vector<InstanceLogFile>{});
}

Result<LogAnalysisResult> analyze_log_files(std::vector<InstanceLogFile> files) {
  const auto start = std::chrono::steady_clock::now();
  if (files.empty()) return std::unexpected(LauncherError::not_found("No log files found"));
  LogAnalysisResult merged;
  std::set<std::string> titles;
  for (const auto& file : files) {
    auto bytes = read_log_file(file.path);
    if (!bytes) {
      base::log::warn(kLogTarget, "Failed to read log file {}: {}", file.path.string(),
                      bytes.error().display());
      continue;
    }
    const std::string text = base::to_utf8_lossy(*bytes);
    LogAnalysisResult r = analyze_log_text(text);
    if (!merged.performance) merged.performance = analyze_performance(split_log_lines(text));
    const std::string slug = slug_of(file.label);
    for (auto& p : r.problems) {
      p.id = slug + "_" + p.id;
      p.description = "[" + file.label + "] " + p.description;
      if (titles.insert(p.title).second) merged.problems.push_back(std::move(p));
    }
    merged.summary.total_lines += r.summary.total_lines;
    merged.summary.error_count += r.summary.error_count;
    merged.summary.warning_count += r.summary.warning_count;
    merged.summary.critical_count += r.summary.critical_count;
    if (!merged.crash_info && r.crash_info) merged.crash_info = std::move(r.crash_info);
    for (auto& o : r.optimizations) {
      const bool known = std::any_of(merged.optimizations.begin(), merged.optimizations.end(),
                                     [&](const Optimization& m) { return m.title == o.title; });
      if (!known) merged.optimizations.push_back(std::move(o));
    }
  }
  if (merged.problems.size() >= 2) sort_problems(merged.problems);
  merged.summary.parse_time_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
          .count());
  merged.error_groups = group_errors(merged.problems);
  return merged;
}

Result<LogAnalysisResult> analyze_instance_logs_cached(std::string_view instance_id, bool force) {
  auto files = list_instance_log_files(instance_id);
  if (!files) return std::unexpected(std::move(files.error()));
  const std::string fingerprint =
      on_blocking_pool([&] { return log_files_fingerprint(*files); }, std::string());
  if (!force) {
    auto cached = on_blocking_pool([&] { return load_analysis_cache(instance_id, fingerprint); },
                                   std::optional<LogAnalysisResult>());
    if (cached) {
      base::log::debug(kLogTarget, "[LogAnalyzer] Using cached analysis for {}", instance_id);
      return std::move(*cached);
    }
  }
  auto result = analyze_log_files(std::move(*files));
  if (!result) return result;
  (void)base::rt::run_blocking([&] { store_analysis_cache(instance_id, fingerprint, *result); });
  if (!result->problems.empty()) {
    (void)base::rt::run_blocking([&] {
      const auto versions = load_instance_version_info(instance_id);
      auto saved =
          save_crash_record(instance_id, result->crash_info ? "crash" : "latest", result->problems, versions);
      if (!saved) base::log::warn(kLogTarget, "Failed to save crash record: {}", saved.error());
    });
  }
  return result;
}

std::string log_files_fingerprint(const std::vector<InstanceLogFile>& files) {
  std::vector<std::string> parts;
  for (const auto& f : files) {
    const std::string path = f.path.string();
    std::error_code ec;
    const auto size = fs::file_size(f.path, ec);
    if (ec) {
      parts.push_back(path + "|?");
      continue;
    }
    std::string time = "?";
    if (auto t = fs::last_write_time(f.path, ec); !ec) {
      const auto sys = fs::file_time_type::clock::to_sys(t);
      time = std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count());
    }
    parts.push_back(path + "|" + std::to_string(size) + "|" + time);
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\n';
    out += parts[i];
  }
  return out;
}

std::optional<LogAnalysisResult> load_analysis_cache(std::string_view instance_id,
                                                     std::string_view fingerprint) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::nullopt;
  auto text = (*conn)->query_value<std::string>(
      "SELECT result_json FROM log_analysis_cache WHERE instance_id = ?1 AND fingerprint = ?2 AND "
      "analyzer_version = ?3",
      instance_id, fingerprint, kAnalyzerVersion);
  if (!text || !*text) return std::nullopt;
  auto result = LogAnalysisResult::from_json_str(**text);
  if (!result) return std::nullopt;
  return std::move(*result);
}

void store_analysis_cache(std::string_view instance_id, std::string_view fingerprint,
                          const LogAnalysisResult& result) {
  auto conn = db::get_pooled_conn();
  if (!conn) {
    base::log::warn(kLogTarget, "[LogAnalyzer] Failed to open DB for analysis cache: {}",
                    conn.error().display());
    return;
  }
  auto stored = (*conn)->execute(
      "INSERT OR REPLACE INTO log_analysis_cache (instance_id, fingerprint, analyzer_version, result_json, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
      instance_id, fingerprint, kAnalyzerVersion, base::codec::to_json(result),
      base::rfc3339_utc(std::chrono::system_clock::now()));
  if (!stored) {
    base::log::warn(kLogTarget, "[LogAnalyzer] Failed to store analysis cache: {}", stored.error().display());
  }
}

InstanceVersionInfo load_instance_version_info(std::string_view instance_id) {
  auto conn = db::get_pooled_conn();
  if (!conn) return {};
  auto row = (*conn)->query_optional(
      "SELECT version, loader, loader_version FROM instances WHERE id = ?1",
      [](const db::Row& r) -> Result<InstanceVersionInfo> {
        auto version = r.get<std::optional<std::string>>(0);
        auto loader = r.get<std::optional<std::string>>(1);
        auto loader_version = r.get<std::optional<std::string>>(2);
        if (!version || !loader || !loader_version) return InstanceVersionInfo{};
        return InstanceVersionInfo{*version, *loader, *loader_version};
      },
      instance_id);
  if (!row || !*row) return {};
  return std::move(**row);
}

std::expected<std::string, std::string> save_crash_record(std::string_view instance_id,
                                                          std::string_view log_type,
                                                          const std::vector<DetectedProblem>& problems,
                                                          const InstanceVersionInfo& versions) {
  std::vector<std::string> suspected;
  for (const auto& p : problems) {
    for (const auto& mod : p.related_mods) {
      if (std::find(suspected.begin(), suspected.end(), mod) == suspected.end()) suspected.push_back(mod);
    }
  }
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected("Database error: " + conn.error().display());
  std::string id = base::gen_short_id(16);
  auto saved = (*conn)->execute(
      "INSERT INTO crash_history (id, instance_id, crash_time, log_type, problems_json, suspected_mods, "
      "minecraft_version, loader_type, loader_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      id, instance_id, base::rfc3339_utc(std::chrono::system_clock::now()), log_type,
      base::codec::to_json(problems), base::codec::to_json(suspected), versions.game_version,
      versions.loader_type, versions.loader_version);
  if (!saved) return std::unexpected("Database error: " + saved.error().display());
  return id;
}

}  // namespace corvane::logs
