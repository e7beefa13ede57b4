// SPDX-License-Identifier: MIT
#include "corvane/diagnostics/commands.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "corvane/base/rt/pool.hpp"
#include "corvane/diagnostics/error_reporter.hpp"
#include "corvane/diagnostics/system_info.hpp"

namespace corvane::diagnostics {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;

struct LogLookup {
  std::mutex mutex;
  CurrentLogFile find;
};
LogLookup& log_lookup() {
  static LogLookup lookup;
  return lookup;
}

Result<string> current_log_file() {
  CurrentLogFile find;
  {
    auto& lookup = log_lookup();
    std::lock_guard lock(lookup.mutex);
    find = lookup.find;
  }
  if (!find) return std::unexpected(base::LauncherError::not_found("No launcher log files found"));
  return find();
}

// Error reports in the base folder's "error_reports".
Result<ErrorReport> create_error_report_command(string error_type, string error_message,
                                                optional<string> stack_trace, string context) {
  NewErrorReport args{std::move(error_type), std::move(error_message), std::move(stack_trace),
                      std::move(context)};
  return base::rt::run_blocking(
      [&] { return create_error_report(reports_dir(), args, get_system_info(), current_log_file()); });
}

Result<std::vector<ErrorReportSummary>> list_error_reports_command() {
  return base::rt::run_blocking([] { return list_error_reports(reports_dir()); });
}

Result<ErrorReport> get_error_report_command(string id) {
  return base::rt::run_blocking([&] { return get_error_report(reports_dir(), id); });
}

Status delete_error_report_command(string id) {
  return base::rt::run_blocking([&] { return delete_error_report(reports_dir(), id); });
}

Result<std::uint32_t> cleanup_old_reports_command() {
  return base::rt::run_blocking([] { return cleanup_old_reports(reports_dir()); });
}

constexpr std::array kRows = {
    row<&cleanup_old_reports_command>("cleanup_old_reports", Mode::Task),
    row<&create_error_report_command, Param<"errorType", string>, Param<"errorMessage", string>,
        Param<"stackTrace", optional<string>>, Param<"context", string>>("create_error_report", Mode::Task),
    row<&delete_error_report_command, Param<"id", string>>("delete_error_report", Mode::Task),
    row<&generate_github_issue_url, Param<"reportId", string>>("generate_github_issue_url", Mode::Inline),
    row<&get_error_report_command, Param<"id", string>>("get_error_report", Mode::Task),
    row<&get_system_info>("get_system_info_command", Mode::Inline),
    row<&get_total_memory>("get_total_memory", Mode::Inline),
    row<&list_error_reports_command>("list_error_reports", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

void init(CurrentLogFile current_log_file) {
  auto& lookup = log_lookup();
  std::lock_guard lock(lookup.mutex);
  lookup.find = std::move(current_log_file);
}

}  // namespace corvane::diagnostics
