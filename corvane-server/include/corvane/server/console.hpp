// SPDX-License-Identifier: MIT
// The console of each dedicated server the launcher runs: the lines it
// printed, the commands sent to it, whether it runs, and the channel that
// feeds its standard input. Commands go over RCON when the server has a
// connection and through the standard input otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/rt/sync.hpp"
#include "corvane/server/channel.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

inline constexpr std::size_t kMaxConsoleLines = 10'000;
inline constexpr std::size_t kMaxCommandHistory = 100;

enum class LogLevel : std::uint8_t { Debug, Info, Warn, Error, Fatal, Unknown };
CORVANE_ENUM(LogLevel, "LogLevel", "debug", "info", "warn", "error", "fatal", "unknown")

// One line of server output as stored and sent to the page.
struct LogLine {
  std::int64_t timestamp = 0;  // when it was received, ms since the Unix epoch
  LogLevel level = LogLevel::Unknown;
  std::string line;
  std::optional<std::string> thread;
  std::optional<std::string> source;
  bool operator==(const LogLine&) const = default;
};
CORVANE_RECORD(LogLine, "LogLine", field(&LogLine::timestamp, "timestamp"), field(&LogLine::level, "level"),
               field(&LogLine::line, "line"), field(&LogLine::thread, "thread"),
               field(&LogLine::source, "source"))

// The level a server's log tag gives the line ("[Server thread/INFO]",
// "[WARN]", in any case); unknown without one.
LogLevel console_line_level(std::string_view line);

// The stored record of one output line: received now, its level, and the
// thread and logger named by its bracketed groups.
LogLine parse_log_line(std::string_view line);

// Whether the message part of a server line (after the first "]: " of a line
// that begins with "[", or else after "[INFO] ") starts with one of the markers.
bool message_starts_with_any(std::string_view line, std::span<const std::string_view> markers);

// The sending end of a console's command channel. Dropping it closes the
// channel, so the writer thread ends once it has written what was queued.
class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<base::rt::Channel<std::string>> channel)
      : channel_(std::move(channel)) {}
  CommandSender(CommandSender&&) = default;
  CommandSender& operator=(CommandSender&& other) noexcept;
  CommandSender(const CommandSender&) = delete;
  CommandSender& operator=(const CommandSender&) = delete;
  ~CommandSender();
  // False once the writer thread has gone.
  bool send(std::string command) const;

 private:
  std::shared_ptr<base::rt::Channel<std::string>> channel_;
};

// The console of one server. `lock` guards every other member.
struct ServerConsole {
  explicit ServerConsole(std::string id) : instance_id(std::move(id)) {}

  mutable std::shared_mutex lock;
  std::string instance_id;
  std::deque<LogLine> logs;                 // oldest first
  std::deque<std::string> command_history;  // newest first
  std::optional<CommandSender> stdin_sender;
  bool running = false;
  std::optional<std::chrono::steady_clock::time_point> started_at;

  // Parses and appends one line, dropping the oldest beyond 10,000.
  void push_log(std::string_view text);
  void clear_logs() { logs.clear(); }
  // A command equal to the newest entry is not recorded again.
  void record_command(const std::string& command);
  // Replaces the standard input: a new channel and writer thread.
  void attach_stdin(ServerStdin stdin_handle);
};

using SharedConsole = std::shared_ptr<ServerConsole>;

SharedConsole get_or_create_console(const std::string& id);
void register_stdin(const std::string& id, ServerStdin stdin_handle);
void handle_server_output(const std::string& id, std::string_view line);
void mark_stopped(const std::string& id);
// For plain threads; does nothing for an id without a console.
void mark_stopped_blocking(const std::string& id);
void unregister_console(const std::string& id);

// Queues the command for the writer thread and records it; "Server not
// running" when there is no writer. The caller holds the console's write lock.
std::expected<void, GameServerError> send_console_command(ServerConsole& console, const std::string& command);

// How a console command was delivered.
struct CommandResult {
  bool success = false;
  std::string method;  // "rcon" or "stdin"
  std::optional<std::string> response;
  std::optional<std::string> error;
  bool operator==(const CommandResult&) const = default;
};
CORVANE_RECORD(CommandResult, "CommandResult", field(&CommandResult::success, "success"),
               field(&CommandResult::method, "method"), field(&CommandResult::response, "response"),
               field(&CommandResult::error, "error"))

// RCON first, the standard input as the fallback.
CommandResult send_command(const std::string& id, const std::string& command);

// What the sender of a command learns: the way it went and the outcome. The
// reply of an RCON command stays in the console.
CommandOutcome outcome_of(CommandResult result);

struct ServerStatus {
  bool running = false;
  std::string instance_id;
  std::optional<std::uint64_t> uptime_seconds;
  std::uint64_t log_count = 0;
  bool can_send_commands = false;
  bool operator==(const ServerStatus&) const = default;
};
CORVANE_RECORD(ServerStatus, "ServerStatus", field(&ServerStatus::running, "running"),
               field(&ServerStatus::instance_id, "instance_id"),
               field(&ServerStatus::uptime_seconds, "uptime_seconds"),
               field(&ServerStatus::log_count, "log_count"),
               field(&ServerStatus::can_send_commands, "can_send_commands"))

// The bodies of the console's interface commands.
ServerStatus get_server_status(std::string instance_id);
std::vector<LogLine> get_server_logs(std::string instance_id, std::optional<std::int64_t> since_timestamp,
                                     std::optional<std::uint64_t> limit);
void clear_server_logs(std::string instance_id);
std::vector<std::string> get_command_history(std::string instance_id);
CommandResult send_server_command(std::string instance_id, std::string command);
std::expected<std::string, std::string> server_say(std::string instance_id, std::string message);

}  // namespace corvane::server
