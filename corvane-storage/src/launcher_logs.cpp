// SPDX-License-Identifier: MIT
#include "corvane/storage/launcher_logs.hpp"

#include <fstream>
#include <iterator>

#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;

namespace {

bool exists_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

// The whole file as UTF-8 text; none when it is gone.
Result<std::optional<std::string>> read_log_text(const fs::path& path) {
  if (!exists_following(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
  if (!base::is_valid_utf8(text)) {
    return std::unexpected(
        LauncherError::io_error(base::IoErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return std::optional<std::string>(std::move(text));
}

// Lines split at line feeds, a carriage return before the feed dropped; text
// after the last feed is a line only when it is not empty.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

std::vector<LauncherLogEntry> parse_lines(std::span<const std::string_view> lines) {
  std::vector<LauncherLogEntry> entries;
  for (auto line : lines) {
    if (auto entry = parse_log_line(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace

std::optional<LauncherLogEntry> parse_log_line(std::string_view line) {
  if (line.empty() || line.front() != '[') return LauncherLogEntry{"", "INFO", "", std::string(line)};
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view header = line.substr(1, close - 1);
  // The character after "]" (the blank in a launcher line) is not part of the message.
  std::string_view message = close + 2 <= line.size() ? line.substr(close + 2) : std::string_view{};
  std::vector<std::string_view> pieces;
  while (pieces.size() < 2) {
    auto blank = header.find(' ');
    if (blank == std::string_view::npos) break;
    pieces.push_back(header.substr(0, blank));
    header.remove_prefix(blank + 1);
  }
  pieces.push_back(header);
  if (pieces.size() < 3) {
    std::string whole(line.substr(1, close - 1));
    return LauncherLogEntry{std::move(whole), "INFO", "", std::string(message)};
  }
  std::string_view rest = pieces[2];
  auto blank = rest.find(' ');
  std::string_view level = rest.substr(0, blank);
  std::string_view target = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  return LauncherLogEntry{fmt::format("{} {}", pieces[0], pieces[1]), std::string(level), std::string(target),
                          std::string(message)};
}

Result<std::string> current_log_file() {
  const fs::path dir = base::logs_dir();
  if (!exists_following(dir)) return std::unexpected(LauncherError::not_found("Logs directory not found"));
  auto latest = base::find_latest_file(dir, "launcher_", ".log");
  if (!latest) return std::unexpected(LauncherError::not_found("No launcher log files found"));
  return base::path_to_string_lossy(*latest);
}

Result<std::pair<std::vector<LauncherLogEntry>, std::uint64_t>> tail_launcher_logs(
    std::uint64_t from_line, std::optional<std::uint64_t> limit) {
  auto path = current_log_file();
  if (!path) return std::unexpected(std::move(path.error()));
  auto text = read_log_text(*path);
  if (!text) return std::unexpected(std::move(text.error()));
  std::pair<std::vector<LauncherLogEntry>, std::uint64_t> out;
  if (!*text) return out;
  const auto lines = split_lines(**text);
  out.second = lines.size();
  if (from_line < lines.size()) out.first = parse_lines(std::span(lines).subspan(from_line));
  if (limit && out.first.size() > *limit) {
    out.first.erase(out.first.begin(), out.first.end() - static_cast<std::ptrdiff_t>(*limit));
  }
  return out;
}

Result<std::vector<LauncherLogEntry>> read_launcher_logs(std::optional<std::uint64_t> lines) {
  const std::uint64_t wanted = lines.value_or(1000);
  auto path = current_log_file();
  if (!path) return std::unexpected(std::move(path.error()));
  auto text = read_log_text(*path);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::vector<LauncherLogEntry>{};
  const auto all = split_lines(**text);
  const std::size_t skip = all.size() > wanted ? all.size() - static_cast<std::size_t>(wanted) : 0;
  return parse_lines(std::span(all).subspan(skip));
}

Result<std::uint64_t> clear_logs() {
  const fs::path dir = base::logs_dir();
  if (!exists_following(dir)) return 0;
  const auto current = base::find_latest_file(dir, "launcher_", ".log");
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(dir)));
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (current && path == *current) continue;
    std::error_code st_ec;
    const auto status = fs::status(path, st_ec);
    if (!st_ec) {
      if (fs::is_regular_file(status)) {
        std::error_code size_ec;
        const auto size = fs::file_size(path, size_ec);
        if (!size_ec) total += size;
      } else if (fs::is_directory(status)) {
        total += base::rt::run_blocking([&] { return dir_size(path); }).value_or(0);
      }
    }
    const auto again = fs::status(path, st_ec);
    if (st_ec) continue;
    std::error_code rm_ec;
    if (fs::is_directory(again)) {
      fs::remove_all(path, rm_ec);
    } else {
      fs::remove(path, rm_ec);
    }
  }
  return total;
}

}  // namespace corvane::storage
