// SPDX-License-Identifier: MIT
// The per-run log file and the forwarding of every log line to the interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace corvane::app {

// Name of the interface event that carries one log line.
inline constexpr std::string_view kLogLineEvent = "log-line";

// Log targets limited to Warn: the HTTP client layers (libcurl's and
// cpp-httplib's own diagnostics) and the windowing and web-view layers (GTK
// and WebKitGTK), which are chatty at Info.
inline constexpr std::string_view kQuietTargets[] = {"curl", "httplib", "gtk", "webkit"};

// One log line taken apart for the interface.
struct LogLineEvent {
  std::string timestamp;  // date and time joined by one space
  std::string level;      // "INFO", ...
  std::string target;
  std::string message;

  nlohmann::json to_json() const;
};

// Takes a formatted line ("[date time LEVEL target] message") apart; none
// when it does not have that shape. Only the first "]" ends the header.
std::optional<LogLineEvent> parse_forwarded_log_line(std::string_view line);

// Where forwarded lines go. The application sets it once it can emit events;
// until then forwarded lines are dropped. An empty function unsets it.
void set_log_line_handler(std::function<void(const LogLineEvent&)> handler);

// The forwarding output: hands every line it is given to the log-line handler.
class LogForwarder {
 public:
  // One complete formatted line, line end included. Always reports the whole
  // input as written.
  static std::size_t write(std::string_view bytes);
  // The output to register with the logger.
  static std::shared_ptr<spdlog::sinks::sink> make_sink();
};

// The outputs of one run: the log file (when it could be opened) and the
// forwarder. They stay registered while the session lives.
class LogSession {
 public:
  // Creates `<data_dir>/logs`, opens "launcher_<session_id>.log" there for
  // appending and registers the outputs. Never fails: without a file only the
  // forwarder writes.
  static LogSession open(const std::filesystem::path& data_dir, std::int64_t session_id);
  LogSession(LogSession&&) noexcept;
  LogSession& operator=(LogSession&&) noexcept;
  ~LogSession();

  const std::filesystem::path& file_path() const;
  bool has_file() const;

 private:
  struct Impl;
  explicit LogSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Installs the process-wide logger for the run: levels (Info, the quiet
// targets at Warn), the session's outputs, and the start banner. A second call
// reports "Failed to initialize logger: {}" on the error output and keeps the
// first logger.
void init_logging(const std::filesystem::path& data_dir);

}  // namespace corvane::app
