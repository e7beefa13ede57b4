// SPDX-License-Identifier: MIT
#include "corvane/diagnostics/error_reporter.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::diagnostics {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;

constexpr std::string_view kTarget = "corvane_lib::error_reporter";
constexpr std::size_t kRecentLogLines = 100;
constexpr auto kMaxReportAge = std::chrono::seconds(604800);

std::string report_id(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  auto secs = floor<seconds>(now);
  auto millis = duration_cast<milliseconds>(now - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
  return fmt::format("err_{}_{:03}", stamp, millis);
}

// An id names a report only when it is one plain file name (a NUL, which
// would end the name the system sees early, included among the refusals).
bool plain_file_name(std::string_view id) { return base::validate_path_id("report id", id).has_value(); }

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

std::vector<std::string> last_lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    auto line =
        std::string_view(text).substr(start, end == std::string::npos ? text.size() - start : end - start);
    if (end != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::vector<std::string> recent_log_lines(const Result<std::string>& current_log_file) {
  if (!current_log_file) {
    log::warn(kTarget, "Could not find current log file for error report");
    return {};
  }
  std::error_code ec;
  if (!fs::exists(*current_log_file, ec)) return {};
  auto text = read_text(*current_log_file);
  if (!text) return {};
  return last_lines(*text, kRecentLogLines);
}

// Writes a new report file without ever replacing an existing one: the name
// is claimed by creating the file exclusively (a second report of the same
// millisecond gets a suffix to its id), then the content replaces the empty
// claim in one step.
Status write_new_report(const fs::path& reports_dir, ErrorReport& report) {
  std::string base_id = report.id;
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0) report.id = fmt::format("{}_{}", base_id, attempt);
    auto text = base::codec::try_to_json_pretty(report);
    if (!text) return std::unexpected(LauncherError::json(text.error()));
    auto path = reports_dir / (report.id + ".json");
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(LauncherError::from_errno(errno, path.string()));
    }
    ::close(claim);
    if (auto written = base::write_file_atomic_sync(path, *text); !written) {
      std::error_code ec;
      fs::remove(path, ec);
      return std::unexpected(std::move(written.error()));
    }
    return {};
  }
}

}  // namespace

fs::path reports_dir() { return base::base_dir() / "error_reports"; }

Result<ErrorReport> create_error_report(const fs::path& reports_dir, const NewErrorReport& args,
                                        const SystemInfo& system_info,
                                        const Result<std::string>& current_log_file) {
  std::error_code ec;
  fs::create_directories(reports_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, reports_dir.string()));
  auto now = std::chrono::system_clock::now();
  ErrorReport report{report_id(now),   base::rfc3339_local(now),
                     args.error_type,  args.error_message,
                     args.stack_trace, args.context,
                     system_info,      recent_log_lines(current_log_file),
                     std::nullopt};
  if (auto written = write_new_report(reports_dir, report); !written) return std::unexpected(written.error());
  log::info(kTarget, "Created error report: {}", report.id);
  return report;
}

Result<std::vector<ErrorReportSummary>> list_error_reports(const fs::path& reports_dir) {
  std::vector<ErrorReportSummary> out;
  std::error_code ec;
  if (!fs::exists(reports_dir, ec) || ec) return out;
  fs::directory_iterator it(reports_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, reports_dir.string()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& path = it->path();
    if (path.extension() != ".json") continue;
    auto text = read_text(path);
    if (!text) continue;
    auto report = base::codec::from_json<ErrorReport>(*text);
    if (!report) continue;
    out.push_back({report->id, report->timestamp, report->error_type, report->error_message,
                   report->screenshot_path.has_value()});
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, reports_dir.string()));
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
  return out;
}

Result<ErrorReport> get_error_report(const fs::path& reports_dir, std::string_view id) {
  auto not_found = [&] {
    return LauncherError::not_found(fmt::format("Error report not found: {}", base::capped_echo(id)));
  };
  if (!plain_file_name(id)) return std::unexpected(not_found());
  auto path = reports_dir / (std::string(id) + ".json");
  std::error_code ec;
  if (!fs::exists(path, ec) || ec) return std::unexpected(not_found());
  auto text = read_text(path);
  if (!text) return std::unexpected(LauncherError::from_errno(errno, path.string()));
  auto report = base::codec::from_json<ErrorReport>(*text);
  if (!report) return std::unexpected(LauncherError::json(report.error()));
  return std::move(*report);
}

Status delete_error_report(const fs::path& reports_dir, std::string_view id) {
  if (!plain_file_name(id)) return {};
  auto report = reports_dir / (std::string(id) + ".json");
  std::error_code ec;
  if (fs::exists(report, ec) && !ec) {
    fs::remove(report, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, report.string()));
  }
  auto screenshot = reports_dir / (std::string(id) + ".png");
  if (fs::exists(screenshot, ec) && !ec) fs::remove(screenshot, ec);
  return {};
}

Result<std::uint32_t> cleanup_old_reports(const fs::path& reports_dir) {
  std::error_code ec;
  if (!fs::exists(reports_dir, ec) || ec) return 0u;
  auto cutoff = fs::file_time_type::clock::now() - kMaxReportAge;
  fs::directory_iterator it(reports_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, reports_dir.string()));
  std::uint32_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    auto modified = it->last_write_time(entry_ec);
    if (entry_ec || modified >= cutoff) continue;
    // Removed as a file: a folder in there stays.
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, reports_dir.string()));
  if (removed > 0) log::info(kTarget, "Cleaned up {} old error reports", removed);
  return removed;
}

}  // namespace corvane::diagnostics
