// SPDX-License-Identifier: MIT
// Error reports: small JSON files that the interface records when something
// goes wrong, with the system information and the tail of the run's log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"

namespace corvane::diagnostics {

using base::Result;
using base::Status;

struct SystemInfo {
  std::string os;
  std::string os_version;
  std::string arch;
  std::uint64_t cpu_cores = 0;
  std::uint64_t total_memory_mb = 0;
  std::string app_version;
  std::string toolchain_version;  // the compiler toolchain the program was built with
};

struct ErrorReport {
  std::string id;
  std::string timestamp;
  std::string error_type;
  std::string error_message;
  std::optional<std::string> stack_trace;
  std::string context;
  SystemInfo system_info;
  std::vector<std::string> recent_logs;
  std::optional<std::string> screenshot_path;
};

struct ErrorReportSummary {
  std::string id;
  std::string timestamp;
  std::string error_type;
  std::string error_message;
  bool has_screenshot = false;
};

// What the interface passes to `create_error_report`.
struct NewErrorReport {
  std::string error_type;
  std::string error_message;
  std::optional<std::string> stack_trace;
  std::string context;
};

CORVANE_RECORD(SystemInfo, "SystemInfo", field(&SystemInfo::os, "os"),
               field(&SystemInfo::os_version, "os_version"), field(&SystemInfo::arch, "arch"),
               field(&SystemInfo::cpu_cores, "cpu_cores"),
               field(&SystemInfo::total_memory_mb, "total_memory_mb"),
               field(&SystemInfo::app_version, "app_version"),
               field(&SystemInfo::toolchain_version, "toolchain_version"))
CORVANE_RECORD(ErrorReport, "ErrorReport", field(&ErrorReport::id, "id"),
               field(&ErrorReport::timestamp, "timestamp"), field(&ErrorReport::error_type, "error_type"),
               field(&ErrorReport::error_message, "error_message"),
               field(&ErrorReport::stack_trace, "stack_trace"), field(&ErrorReport::context, "context"),
               field(&ErrorReport::system_info, "system_info"),
               field(&ErrorReport::recent_logs, "recent_logs"),
               field(&ErrorReport::screenshot_path, "screenshot_path"))
CORVANE_RECORD(ErrorReportSummary, "ErrorReportSummary", field(&ErrorReportSummary::id, "id"),
               field(&ErrorReportSummary::timestamp, "timestamp"),
               field(&ErrorReportSummary::error_type, "error_type"),
               field(&ErrorReportSummary::error_message, "error_message"),
               field(&ErrorReportSummary::has_screenshot, "has_screenshot"))

// The base folder's "error_reports", where the commands keep the reports.
std::filesystem::path reports_dir();

// `reports_dir` is the `error_reports` folder of the base data folder.
// `current_log_file` is the outcome of looking up the run's log file.
Result<ErrorReport> create_error_report(const std::filesystem::path& reports_dir, const NewErrorReport& args,
                                        const SystemInfo& system_info,
                                        const Result<std::string>& current_log_file);
// Newest first by timestamp text.
Result<std::vector<ErrorReportSummary>> list_error_reports(const std::filesystem::path& reports_dir);
Result<ErrorReport> get_error_report(const std::filesystem::path& reports_dir, std::string_view id);
Status delete_error_report(const std::filesystem::path& reports_dir, std::string_view id);
// Removes every entry last modified more than seven days ago; the number removed.
Result<std::uint32_t> cleanup_old_reports(const std::filesystem::path& reports_dir);

}  // namespace corvane::diagnostics
