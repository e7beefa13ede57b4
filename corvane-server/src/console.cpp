// SPDX-License-Identifier: MIT
#include "corvane/server/console.hpp"

#include <array>
#include <map>
#include <mutex>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/platform/process.hpp"
#include "corvane/server/events.hpp"
#include "corvane/server/rcon.hpp"
#include "sink.hpp"

namespace corvane::server {
namespace {

namespace log = base::log;

constexpr std::string_view kTarget = "corvane_lib::server::console";
constexpr std::array<std::string_view, 3> kReadyMarkers = {"Done (", "RCON running on",
                                                           "Server started on port"};
constexpr std::array<std::string_view, 2> kStoppingMarkers = {"Stopping server", "Stopping the server"};

struct ConsoleRegistry {
  std::shared_mutex lock;
  std::map<std::string, SharedConsole, std::less<>> consoles;
};

ConsoleRegistry& registry() {
  static ConsoleRegistry instance;
  return instance;
}

std::int64_t now_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The body of a server's writer thread: writes each queued command, with a
// line feed, into the server's standard input until the channel closes or a
// write fails; then closes the input, so the server sees its end.
void stdin_writer_thread(std::shared_ptr<base::rt::Channel<std::string>> channel, std::string id,
                         ServerStdin input) {
  log::info(kTarget, "Stdin writer thread started for {}", id);
  while (auto command = channel->recv()) {
    if (auto written = platform::write_all_to_pipe(input.fd(), *command + "\n"); !written) {
      log::error(kTarget, "Failed to write to stdin for {}: {}", id, written.error().message);
      break;
    }
    log::debug(kTarget, "Sent command to {}: {}", id, *command);
  }
  log::info(kTarget, "Stdin writer thread exiting for {}", id);
  input = ServerStdin();
  // Later sends must fail rather than queue for nobody.
  channel->close();
}

// Marks a write-locked console stopped: the writer thread ends with its sender.
void stop_console(ServerConsole& console) {
  console.running = false;
  console.stdin_sender.reset();
  console.started_at.reset();
  log::info(kTarget, "Marked server {} as stopped", console.instance_id);
}

}  // namespace

LogLevel console_line_level(std::string_view line) {
  // The tags are ASCII; of the letters whose upper case is an ASCII letter
  // only the dotless i (U+0131) can complete one, so it is the one non-ASCII
  // letter mapped here.
  std::string upper;
  upper.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\xC4' && i + 1 < line.size() && line[i + 1] == '\xB1') {
      upper.push_back('I');
      ++i;
    } else {
      upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
  }
  auto tagged = [&](std::string_view name) {
    return upper.find(fmt::format("/{}]", name)) != std::string::npos ||
           upper.find(fmt::format("[{}]", name)) != std::string::npos;
  };
  if (tagged("FATAL")) return LogLevel::Fatal;
  if (tagged("ERROR")) return LogLevel::Error;
  if (tagged("WARN")) return LogLevel::Warn;
  if (tagged("DEBUG")) return LogLevel::Debug;
  if (tagged("INFO")) return LogLevel::Info;
  return LogLevel::Unknown;
}

LogLine parse_log_line(std::string_view line) {
  LogLine out{now_millis(), console_line_level(line), std::string(line), std::nullopt, std::nullopt};
  // Top-level bracketed groups, inner brackets kept in their content. The
  // depth is not held at 0: a stray "]" takes it below, and later "[" only
  // bring it back.
  std::vector<std::string_view> groups;
  long depth = 0;
  std::optional<std::size_t> open;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '[') {
      if (depth == 0) open = i + 1;
      ++depth;
    } else if (line[i] == ']') {
      if (depth == 1 && open) {
        groups.push_back(line.substr(*open, i - *open));
        open.reset();
      }
      --depth;
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::string_view content = groups[g];
    const bool has_level =
        content.find("INFO") != std::string_view::npos || content.find("WARN") != std::string_view::npos ||
        content.find("ERROR") != std::string_view::npos || content.find("DEBUG") != std::string_view::npos;
    const auto slash = content.find('/');
    if (slash != std::string_view::npos && has_level) {
      out.thread = std::string(content.substr(0, slash));
    } else if (g > 0 && out.thread && !out.source) {
      out.source = std::string(content);
    }
  }
  return out;
}

bool message_starts_with_any(std::string_view line, std::span<const std::string_view> markers) {
  std::string_view message;
  if (const auto end = line.find("]: "); end != std::string_view::npos) {
    if (!line.starts_with('[')) return false;
    message = line.substr(end + 3);
  } else if (const auto info = line.find("[INFO] "); info != std::string_view::npos) {
    message = line.substr(info + 7);
  } else {
    return false;
  }
  for (auto marker : markers)
    if (message.starts_with(marker)) return true;
  return false;
}

CommandSender& CommandSender::operator=(CommandSender&& other) noexcept {
  if (this != &other) {
    if (channel_) channel_->close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

CommandSender::~CommandSender() {
  if (channel_) channel_->close();
}

bool CommandSender::send(std::string command) const { return channel_ && channel_->send(std::move(command)); }

void ServerConsole::push_log(std::string_view text) {
  LogLine parsed = parse_log_line(text);
  if (logs.size() >= kMaxConsoleLines) logs.pop_front();
  logs.push_back(std::move(parsed));
}

void ServerConsole::record_command(const std::string& command) {
  if (!command_history.empty() && command_history.front() == command) return;
  if (command_history.size() >= kMaxCommandHistory) command_history.pop_back();
  command_history.push_front(command);
}

void ServerConsole::attach_stdin(ServerStdin stdin_handle) {
  auto channel = std::make_shared<base::rt::Channel<std::string>>();
  stdin_sender.reset();
  stdin_sender.emplace(channel);
  running = true;
  started_at = std::chrono::steady_clock::now();
  std::thread(stdin_writer_thread, std::move(channel), instance_id, std::move(stdin_handle)).detach();
}

SharedConsole get_or_create_console(const std::string& id) {
  auto& reg = registry();
  std::unique_lock lock(reg.lock);
  auto [it, added] = reg.consoles.try_emplace(id);
  if (added) it->second = std::make_shared<ServerConsole>(id);
  return it->second;
}

void register_stdin(const std::string& id, ServerStdin stdin_handle) {
  auto console = get_or_create_console(id);
  std::unique_lock lock(console->lock);
  console->attach_stdin(std::move(stdin_handle));
  log::info(kTarget, "Registered stdin for server {}", id);
}

void handle_server_output(const std::string& id, std::string_view line) {
  auto console = get_or_create_console(id);
  LogLine stored;
  {
    std::unique_lock lock(console->lock);
    console->push_log(line);
    stored = console->logs.back();
  }
  if (message_starts_with_any(line, kReadyMarkers)) {
    log::info(kTarget, "Server {} appears ready, attempting RCON auto-connect", id);
    base::rt::spawn([id] { rcon_auto_connect_task(id); });
  }
  if (message_starts_with_any(line, kStoppingMarkers)) {
    log::info(kTarget, "Server {} is stopping (detected from console)", id);
    send_event<ServerStoppingEvent>(id, {"console_command"});
    rcon_auto_disconnect(id);
  }
  send_event<ServerLogEvent>(id, log_line_event(stored));
}

void mark_stopped(const std::string& id) {
  auto console = get_or_create_console(id);
  std::unique_lock lock(console->lock);
  stop_console(*console);
}

void mark_stopped_blocking(const std::string& id) {
  auto& reg = registry();
  std::shared_lock registry_lock(reg.lock);
  auto it = reg.consoles.find(id);
  if (it == reg.consoles.end()) return;
  std::unique_lock lock(it->second->lock);
  stop_console(*it->second);
}

void unregister_console(const std::string& id) {
  SharedConsole removed;
  auto& reg = registry();
  std::unique_lock lock(reg.lock);
  if (auto it = reg.consoles.find(id); it != reg.consoles.end()) {
    removed = std::move(it->second);
    reg.consoles.erase(it);
  }
}

std::expected<void, GameServerError> send_console_command(ServerConsole& console,
                                                          const std::string& command) {
  if (!console.stdin_sender || !console.stdin_sender->send(command))
    return std::unexpected(GameServerError::make(GameServerErrorKind::ServerNotRunning, console.instance_id));
  console.record_command(command);
  return {};
}

CommandResult send_command(const std::string& id, const std::string& command) {
  if (auto client = get_rcon_client(id)) {
    auto reply = rcon_send_command(*client, command);
    client.reset();
    if (reply) {
      log::debug(kTarget, "Command sent via RCON: {} -> {}", command, *reply);
      auto console = get_or_create_console(id);
      {
        std::unique_lock lock(console->lock);
        console->record_command(command);
      }
      if (!reply->empty()) {
        handle_server_output(id, "[RCON] > " + command);
        handle_server_output(id, "[RCON] " + *reply);
      }
      return {true, "rcon", std::move(*reply), std::nullopt};
    }
    log::warn(kTarget, "RCON command failed, falling back to stdin: {}",
              format_game_server_error(reply.error()));
  }
  auto console = get_or_create_console(id);
  std::unique_lock lock(console->lock);
  if (auto sent = send_console_command(*console, command); !sent)
    return {false, "stdin", std::nullopt, format_game_server_error(sent.error())};
  return {true, "stdin", std::nullopt, std::nullopt};
}

CommandOutcome outcome_of(CommandResult result) {
  return {std::move(result.method), std::move(result.error), result.success};
}

ServerStatus get_server_status(std::string instance_id) {
  auto console = get_or_create_console(instance_id);
  std::shared_lock lock(console->lock);
  ServerStatus out{console->running, console->instance_id, std::nullopt, console->logs.size(),
                   console->stdin_sender.has_value()};
  if (console->started_at) {
    out.uptime_seconds =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::steady_clock::now() - *console->started_at)
                                       .count());
  }
  return out;
}

std::vector<LogLine> get_server_logs(std::string instance_id, std::optional<std::int64_t> since_timestamp,
                                     std::optional<std::uint64_t> limit) {
  auto console = get_or_create_console(instance_id);
  std::shared_lock lock(console->lock);
  const auto& logs = console->logs;
  if (since_timestamp) {
    // The limit does not apply to a catch-up: every newer line is answered.
    std::vector<LogLine> out;
    for (const auto& line : logs)
      if (line.timestamp > *since_timestamp) out.push_back(line);
    return out;
  }
  const std::size_t count = limit ? std::min<std::uint64_t>(*limit, logs.size()) : logs.size();
  return {logs.end() - static_cast<std::ptrdiff_t>(count), logs.end()};
}

void clear_server_logs(std::string instance_id) {
  auto console = get_or_create_console(instance_id);
  std::unique_lock lock(console->lock);
  console->clear_logs();
}

std::vector<std::string> get_command_history(std::string instance_id) {
  auto console = get_or_create_console(instance_id);
  std::shared_lock lock(console->lock);
  return {console->command_history.begin(), console->command_history.end()};
}

CommandResult send_server_command(std::string instance_id, std::string command) {
  return send_command(instance_id, command);
}

std::expected<std::string, std::string> server_say(std::string instance_id, std::string message) {
  auto client = get_rcon_client(instance_id);
  if (!client) return std::unexpected(std::string("RCON not connected. Enable RCON in server settings."));
  auto reply = rcon_say(*client, message);
  client.reset();
  if (!reply) return std::unexpected(format_game_server_error(reply.error()));
  handle_server_output(instance_id, "[Server] " + message);
  return std::move(*reply);
}

}  // namespace corvane::server
