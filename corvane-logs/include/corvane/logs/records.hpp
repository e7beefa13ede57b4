// SPDX-License-Identifier: MIT
// The records of one log analysis and their JSON form. The key order, the
// absent-value rules and the enumeration names are what the interface, the
// analysis cache and the crash history all read, so they live in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::logs {

enum class Severity { Info, Warning, Error, Critical };
CORVANE_ENUM(Severity, "Severity", "info", "warning", "error", "critical")

enum class ProblemCategory {
  ModConflict,
  MissingDependency,
  JavaIssue,
  MemoryIssue,
  CorruptedFile,
  VersionMismatch,
  ConfigError,
  NetworkError,
  PermissionError,
  CrashDuringStartup,
  CrashDuringGameplay,
  RenderingError,
  AudioError,
  Unknown,
};
CORVANE_ENUM(ProblemCategory, "ProblemCategory", "mod_conflict", "missing_dependency", "java_issue",
             "memory_issue", "corrupted_file", "version_mismatch", "config_error", "network_error",
             "permission_error", "crash_during_startup", "crash_during_gameplay", "rendering_error",
             "audio_error", "unknown")

enum class ProblemStatus { Detected, AwaitingRestart, Resolved, Failed };
CORVANE_ENUM(ProblemStatus, "ProblemStatus", "detected", "awaiting_restart", "resolved", "failed")

enum class SolutionDifficulty { Easy, Medium, Hard, Expert };
CORVANE_ENUM(SolutionDifficulty, "SolutionDifficulty", "easy", "medium", "hard", "expert")

enum class MemoryIssueType { HighHeapUsage, FrequentGc, PotentialLeak, InsufficientAllocation };
CORVANE_ENUM(MemoryIssueType, "MemoryIssueType", "high_heap_usage", "frequent_gc", "potential_leak",
             "insufficient_allocation")

// "Info" .. "Critical", "ModConflict" .. "Unknown": what reports, group names and
// problem signatures show.
std::string_view display_name(Severity severity);
std::string_view display_name(ProblemCategory category);

// ---- Automatic fixes: tagged by "type"; the tag doubles as the fix-type name.
struct RemoveMod {
  std::string filename;
};
CORVANE_RECORD(RemoveMod, "RemoveMod", field(&RemoveMod::filename, "filename"))
struct DownloadMod {
  std::string name;
  std::string source;
  std::string project_id;
};
CORVANE_RECORD(DownloadMod, "DownloadMod", field(&DownloadMod::name, "name"),
               field(&DownloadMod::source, "source"), field(&DownloadMod::project_id, "project_id"))
struct ChangeJvmArg {
  std::optional<std::string> old_arg;
  std::string new_arg;
};
CORVANE_RECORD(ChangeJvmArg, "ChangeJvmArg", field(&ChangeJvmArg::old_arg, "old_arg"),
               field(&ChangeJvmArg::new_arg, "new_arg"))
struct IncreaseRam {
  std::uint32_t recommended_mb = 0;
};
CORVANE_RECORD(IncreaseRam, "IncreaseRam", field(&IncreaseRam::recommended_mb, "recommended_mb"))
struct ReinstallMod {
  std::string filename;
};
CORVANE_RECORD(ReinstallMod, "ReinstallMod", field(&ReinstallMod::filename, "filename"))
struct DeleteConfig {
  std::string path;
};
CORVANE_RECORD(DeleteConfig, "DeleteConfig", field(&DeleteConfig::path, "path"))
struct InstallJava {
  std::uint32_t version = 0;
};
CORVANE_RECORD(InstallJava, "InstallJava", field(&InstallJava::version, "version"))
struct UpdateLoader {
  std::string loader;
};
CORVANE_RECORD(UpdateLoader, "UpdateLoader", field(&UpdateLoader::loader, "loader"))
struct ResetConfigs {};
CORVANE_RECORD(ResetConfigs, "ResetConfigs")
struct VerifyFiles {};
CORVANE_RECORD(VerifyFiles, "VerifyFiles")

struct AutoFix : std::variant<RemoveMod, DownloadMod, ChangeJvmArg, IncreaseRam, ReinstallMod, DeleteConfig,
                              InstallJava, UpdateLoader, ResetConfigs, VerifyFiles> {
  using variant::variant;
};
CORVANE_VARIANT(AutoFix, "AutoFix", internal("type"), alt("remove_mod", "RemoveMod"),
                alt("download_mod", "DownloadMod"), alt("change_jvm_arg", "ChangeJvmArg"),
                alt("increase_ram", "IncreaseRam"), alt("reinstall_mod", "ReinstallMod"),
                alt("delete_config", "DeleteConfig"), alt("install_java", "InstallJava"),
                alt("update_loader", "UpdateLoader"), alt("reset_configs", "ResetConfigs"),
                alt("verify_files", "VerifyFiles"))

// ---- Problems and advice.
struct Solution {
  std::string title;
  std::string description;
  std::optional<AutoFix> auto_fix;
  SolutionDifficulty difficulty = SolutionDifficulty::Easy;
  std::uint8_t success_rate = 0;
};
CORVANE_RECORD(Solution, "Solution", field(&Solution::title, "title"),
               field(&Solution::description, "description"), field(&Solution::auto_fix, "auto_fix"),
               field(&Solution::difficulty, "difficulty"), field(&Solution::success_rate, "success_rate"))

struct DetectedProblem {
  std::string id;
  std::string title;
  std::string description;
  Severity severity = Severity::Info;
  ProblemCategory category = ProblemCategory::Unknown;
  ProblemStatus status = ProblemStatus::Detected;
  std::optional<std::string> log_line;
  std::optional<std::uint32_t> line_number;
  std::vector<Solution> solutions;
  std::vector<std::string> docs_links;
  std::vector<std::string> related_mods;

  // A stored list of problems (the crash history's form).
  static base::codec::Decoded<std::vector<DetectedProblem>> list_from_json_str(std::string_view text);
};
CORVANE_RECORD(DetectedProblem, "DetectedProblem", field(&DetectedProblem::id, "id"),
               field(&DetectedProblem::title, "title"), field(&DetectedProblem::description, "description"),
               field(&DetectedProblem::severity, "severity"), field(&DetectedProblem::category, "category"),
               field(&DetectedProblem::status, "status").defaulted(),
               field(&DetectedProblem::log_line, "log_line"),
               field(&DetectedProblem::line_number, "line_number"),
               field(&DetectedProblem::solutions, "solutions"),
               field(&DetectedProblem::docs_links, "docs_links"),
               field(&DetectedProblem::related_mods, "related_mods"))

struct Optimization {
  std::string title;
  std::string description;
  std::string impact;
  std::optional<AutoFix> auto_fix;
};
CORVANE_RECORD(Optimization, "Optimization", field(&Optimization::title, "title"),
               field(&Optimization::description, "description"), field(&Optimization::impact, "impact"),
               field(&Optimization::auto_fix, "auto_fix"))

struct ErrorGroup {
  std::string id;
  std::string name;
  std::vector<DetectedProblem> problems;
  Severity severity = Severity::Info;
  std::uint32_t count = 0;
};
CORVANE_RECORD(ErrorGroup, "ErrorGroup", field(&ErrorGroup::id, "id"), field(&ErrorGroup::name, "name"),
               field(&ErrorGroup::problems, "problems"), field(&ErrorGroup::severity, "severity"),
               field(&ErrorGroup::count, "count"))

// ---- Crash-report particulars.
struct ModInfo {
  std::string id;
  std::string version;
  std::optional<std::string> file;
};
CORVANE_RECORD(ModInfo, "ModInfo", field(&ModInfo::id, "id"), field(&ModInfo::version, "version"),
               field(&ModInfo::file, "file").skip_if_none())

struct AffectedLevel {
  std::string name;
  std::optional<std::string> dimension;
  std::optional<std::string> coordinates;
};
CORVANE_RECORD(AffectedLevel, "AffectedLevel", field(&AffectedLevel::name, "name"),
               field(&AffectedLevel::dimension, "dimension").skip_if_none(),
               field(&AffectedLevel::coordinates, "coordinates").skip_if_none())

struct SystemInfo {
  std::optional<std::string> memory;
  std::optional<std::string> cpu;
  std::optional<std::string> gpu;
  std::optional<std::string> opengl_version;
};
CORVANE_RECORD(SystemInfo, "SystemInfo", field(&SystemInfo::memory, "memory").skip_if_none(),
               field(&SystemInfo::cpu, "cpu").skip_if_none(), field(&SystemInfo::gpu, "gpu").skip_if_none(),
               field(&SystemInfo::opengl_version, "opengl_version").skip_if_none())

struct CrashInfo {
  std::string main_cause;
  std::vector<std::string> stack_trace;
  std::optional<std::string> culprit_mod;
  std::vector<std::string> recommendations;
  std::optional<std::string> minecraft_version;
  std::optional<std::string> mod_loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> java_version;
  std::optional<std::string> operating_system;
  std::vector<ModInfo> loaded_mods;
  std::optional<std::string> crash_time;
  std::optional<AffectedLevel> affected_level;
  std::optional<SystemInfo> system_info;
};
CORVANE_RECORD(CrashInfo, "CrashInfo", field(&CrashInfo::main_cause, "main_cause"),
               field(&CrashInfo::stack_trace, "stack_trace"), field(&CrashInfo::culprit_mod, "culprit_mod"),
               field(&CrashInfo::recommendations, "recommendations"),
               field(&CrashInfo::minecraft_version, "minecraft_version").skip_if_none(),
               field(&CrashInfo::mod_loader, "mod_loader").skip_if_none(),
               field(&CrashInfo::loader_version, "loader_version").skip_if_none(),
               field(&CrashInfo::java_version, "java_version").skip_if_none(),
               field(&CrashInfo::operating_system, "operating_system").skip_if_none(),
               field(&CrashInfo::loaded_mods, "loaded_mods").defaulted(),
               field(&CrashInfo::crash_time, "crash_time").skip_if_none(),
               field(&CrashInfo::affected_level, "affected_level").skip_if_none(),
               field(&CrashInfo::system_info, "system_info").skip_if_none())

// ---- Performance.
struct TpsIssue {
  float current_tps = 0;
  float expected_tps = 0;
  std::optional<std::string> cause;
  std::optional<std::string> log_line;
};
CORVANE_RECORD(TpsIssue, "TpsIssue", field(&TpsIssue::current_tps, "current_tps"),
               field(&TpsIssue::expected_tps, "expected_tps"), field(&TpsIssue::cause, "cause"),
               field(&TpsIssue::log_line, "log_line"))

struct MemoryIssue {
  MemoryIssueType issue_type = MemoryIssueType::HighHeapUsage;
  std::optional<std::uint64_t> used_mb;
  std::optional<std::uint64_t> available_mb;
  std::string description;
};
CORVANE_RECORD(MemoryIssue, "MemoryIssue", field(&MemoryIssue::issue_type, "issue_type"),
               field(&MemoryIssue::used_mb, "used_mb"), field(&MemoryIssue::available_mb, "available_mb"),
               field(&MemoryIssue::description, "description"))

struct LagSpike {
  std::uint64_t duration_ms = 0;
  std::optional<std::string> timestamp;
  std::optional<std::string> cause;
};
CORVANE_RECORD(LagSpike, "LagSpike", field(&LagSpike::duration_ms, "duration_ms"),
               field(&LagSpike::timestamp, "timestamp"), field(&LagSpike::cause, "cause"))

struct SlowMod {
  std::string mod_id;
  float avg_tick_ms = 0;
  float tick_percentage = 0;
};
CORVANE_RECORD(SlowMod, "SlowMod", field(&SlowMod::mod_id, "mod_id"),
               field(&SlowMod::avg_tick_ms, "avg_tick_ms"),
               field(&SlowMod::tick_percentage, "tick_percentage"))

struct PerformanceAnalysis {
  std::vector<TpsIssue> tps_issues;
  std::vector<MemoryIssue> memory_issues;
  std::vector<LagSpike> lag_spikes;
  std::vector<SlowMod> slow_mods;
  std::uint8_t health_score = 100;
};
CORVANE_RECORD(PerformanceAnalysis, "PerformanceAnalysis",
               field(&PerformanceAnalysis::tps_issues, "tps_issues"),
               field(&PerformanceAnalysis::memory_issues, "memory_issues"),
               field(&PerformanceAnalysis::lag_spikes, "lag_spikes"),
               field(&PerformanceAnalysis::slow_mods, "slow_mods"),
               field(&PerformanceAnalysis::health_score, "health_score"))

// ---- The whole result.
struct AnalysisSummary {
  std::uint32_t total_lines = 0;
  std::uint32_t error_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t critical_count = 0;
  std::uint64_t parse_time_ms = 0;
};
CORVANE_RECORD(AnalysisSummary, "AnalysisSummary", field(&AnalysisSummary::total_lines, "total_lines"),
               field(&AnalysisSummary::error_count, "error_count"),
               field(&AnalysisSummary::warning_count, "warning_count"),
               field(&AnalysisSummary::critical_count, "critical_count"),
               field(&AnalysisSummary::parse_time_ms, "parse_time_ms"))

struct LogAnalysisResult {
  std::vector<DetectedProblem> problems;
  AnalysisSummary summary;
  std::vector<Optimization> optimizations;
  std::optional<CrashInfo> crash_info;
  std::vector<ErrorGroup> error_groups;
  std::optional<PerformanceAnalysis> performance;

  // A stored result (the analysis cache's form).
  static base::codec::Decoded<LogAnalysisResult> from_json_str(std::string_view text);
};
CORVANE_RECORD(LogAnalysisResult, "LogAnalysisResult", field(&LogAnalysisResult::problems, "problems"),
               field(&LogAnalysisResult::summary, "summary"),
               field(&LogAnalysisResult::optimizations, "optimizations"),
               field(&LogAnalysisResult::crash_info, "crash_info"),
               field(&LogAnalysisResult::error_groups, "error_groups").defaulted(),
               field(&LogAnalysisResult::performance, "performance").skip_if_none())

// A stored list of texts (the crash history's suspected mods).
base::codec::Decoded<std::vector<std::string>> string_list_from_json_str(std::string_view text);

}  // namespace corvane::logs
