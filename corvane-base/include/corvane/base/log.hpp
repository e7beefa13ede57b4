// SPDX-License-Identifier: MIT
// Logging front end: every line has a level and a target (a module path such
// as "corvane_base::net"), and goes to every registered output. The outputs are
// spdlog sinks; the line format is ours (`format_log_line`).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace spdlog::sinks {
class sink;
}

namespace corvane::base::log {

// Most severe first; a line is written when its level <= the threshold.
enum class Level : std::uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  std::chrono::system_clock::time_point time;
};

// "[{local time %Y-%m-%d %H:%M:%S%.3f} {LEVEL} {target}] {message}"
std::string format_log_line(const Record& record);

// Default threshold for targets without an override (Info at start).
void set_max_level(Level level);
// Threshold for every target that starts with `prefix` (longest prefix wins).
void set_target_level(std::string_view prefix, Level level);
bool enabled(Level level, std::string_view target);

// Outputs. Each receives the record already formatted by `format_log_line`
// through the sink's formatter; the logger name of the spdlog message is the target.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void flush();

void write(Level level, std::string_view target, std::string_view message);

template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Error, target)) write(Level::Error, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Warn, target)) write(Level::Warn, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Info, target)) write(Level::Info, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Debug, target)) write(Level::Debug, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Trace, target)) write(Level::Trace, target, fmt::format(f, std::forward<A>(a)...));
}

// Collects the lines written while it lives (for tests and diagnostics). It
// lowers the default threshold to Trace for its lifetime.
class Capture {
 public:
  struct Line {
    Level level;
    std::string target;
    std::string message;
  };
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Line> lines() const;
  // Lines of one target, in order.
  std::vector<Line> lines(std::string_view target) const;
  bool contains(Level level, std::string_view message) const;
  // True when any captured message contains the text.
  bool any_contains(std::string_view text) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace corvane::base::log
