// SPDX-License-Identifier: MIT
// An instance's log files, and their analysis with the cache and the crash
// history. Everything here blocks; callers run it on the worker pool (or, after
// a game has exited, on the monitor thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/logs/records.hpp"

namespace corvane::logs {

struct InstanceLogFile {
  std::filesystem::path path;
  std::string label;
};

// The game log, the newest crash report and the recent logs some mods write.
std::vector<InstanceLogFile> find_instance_log_files(const std::filesystem::path& instance_dir);
void collect_folder_logs(const std::filesystem::path& folder, std::string_view label,
                         std::vector<InstanceLogFile>& out);
// Whether the game log or the newest crash report was written at or after
// `since` (less a 2-second margin).
bool has_fresh_log_since(const std::filesystem::path& instance_dir,
                         std::chrono::system_clock::time_point since);

// The most of one log file that is ever read.
inline constexpr std::uint64_t kMaxLogReadBytes = 52'428'800;
// The file's bytes, or its last kMaxLogReadBytes when it is longer.
base::Result<std::string> read_log_file(const std::filesystem::path& path);

base::Result<std::vector<InstanceLogFile>> list_instance_log_files(std::string_view instance_id);
base::Result<LogAnalysisResult> analyze_log_files(std::vector<InstanceLogFile> files);
// The merged analysis of an instance's logs; from the cache when the files are
// unchanged and `force` is false. A fresh result with problems is recorded in
// the crash history.
base::Result<LogAnalysisResult> analyze_instance_logs_cached(std::string_view instance_id, bool force);

// ---- The stores the analysis uses.
// "path|size|mtime_ms" per file, sorted, joined with line feeds.
std::string log_files_fingerprint(const std::vector<InstanceLogFile>& files);
std::optional<LogAnalysisResult> load_analysis_cache(std::string_view instance_id,
                                                     std::string_view fingerprint);
void store_analysis_cache(std::string_view instance_id, std::string_view fingerprint,
                          const LogAnalysisResult& result);
struct InstanceVersionInfo {
  std::optional<std::string> game_version;
  std::optional<std::string> loader_type;
  std::optional<std::string> loader_version;
};
InstanceVersionInfo load_instance_version_info(std::string_view instance_id);
std::expected<std::string, std::string> save_crash_record(std::string_view instance_id,
                                                          std::string_view log_type,
                                                          const std::vector<DetectedProblem>& problems,
                                                          const InstanceVersionInfo& versions);

}  // namespace corvane::logs
