// SPDX-License-Identifier: MIT
// The launcher's own log files: finding the current one, parsing its lines,
// and the commands that read, follow and clear them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::storage {

struct LauncherLogEntry {
  std::string timestamp;
  std::string level;
  std::string target;
  std::string message;

  bool operator==(const LauncherLogEntry&) const = default;
};

CORVANE_RECORD(LauncherLogEntry, "LauncherLogEntry", field(&LauncherLogEntry::timestamp, "timestamp"),
               field(&LauncherLogEntry::level, "level"), field(&LauncherLogEntry::target, "target"),
               field(&LauncherLogEntry::message, "message"))

// None only for a line that begins with "[" and holds no "]".
std::optional<LauncherLogEntry> parse_log_line(std::string_view line);

// The newest launcher_*.log of the logs folder, as text.
base::Result<std::string> current_log_file();

// Command bodies. `tail_launcher_logs` answers the entries and the file's line count.
base::Result<std::pair<std::vector<LauncherLogEntry>, std::uint64_t>> tail_launcher_logs(
    std::uint64_t from_line, std::optional<std::uint64_t> limit);
base::Result<std::vector<LauncherLogEntry>> read_launcher_logs(std::optional<std::uint64_t> lines);
inline base::Result<std::string> get_current_log_path() { return current_log_file(); }
base::Result<std::uint64_t> clear_logs();

}  // namespace corvane::storage
