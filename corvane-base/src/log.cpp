// SPDX-License-Identifier: MIT
#include "corvane/base/log.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <ctime>
#include <shared_mutex>
#include <unordered_map>

namespace corvane::base::log {
namespace {

spdlog::level::level_enum to_spdlog(Level l) {
  switch (l) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::info;
}

Level from_spdlog(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::err:
    case spdlog::level::critical: return Level::Error;
    case spdlog::level::warn: return Level::Warn;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::debug: return Level::Debug;
    default: return Level::Trace;
  }
}

// Formats spdlog messages as our log lines.
class LineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    Record r{from_spdlog(msg.level), std::string_view(msg.logger_name.data(), msg.logger_name.size()),
             std::string_view(msg.payload.data(), msg.payload.size()), msg.time};
    auto line = format_log_line(r);
    dest.append(line.data(), line.data() + line.size());
    dest.push_back('\n');
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

struct State {
  std::shared_mutex mutex;
  Level default_level = Level::Info;
  std::vector<std::pair<std::string, Level>> overrides;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
};

// Never destroyed: the runtime's pools outlive static destructors, and their
// threads may still log while the process ends.
State& state() {
  static State* s = new State();
  return *s;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

std::string format_log_line(const Record& record) {
  using namespace std::chrono;
  auto secs = time_point_cast<seconds>(record.time);
  auto millis = duration_cast<milliseconds>(record.time - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  return fmt::format("[{}.{:03} {} {}] {}", stamp, millis, level_name(record.level), record.target,
                     record.message);
}

void set_max_level(Level level) {
  std::unique_lock lock(state().mutex);
  state().default_level = level;
}

void set_target_level(std::string_view prefix, Level level) {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  auto it =
      std::find_if(s.overrides.begin(), s.overrides.end(), [&](const auto& o) { return o.first == prefix; });
  if (it != s.overrides.end()) {
    it->second = level;
  } else {
    s.overrides.emplace_back(std::string(prefix), level);
  }
}

bool enabled(Level level, std::string_view target) {
  auto& s = state();
  std::shared_lock lock(s.mutex);
  Level threshold = s.default_level;
  std::size_t best = 0;
  for (const auto& [prefix, lvl] : s.overrides) {
    if (target.starts_with(prefix) && prefix.size() >= best) {
      best = prefix.size();
      threshold = lvl;
    }
  }
  return level <= threshold;
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  sink->set_formatter(std::make_unique<LineFormatter>());
  sink->set_level(spdlog::level::trace);
  state().dist->add_sink(std::move(sink));
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { state().dist->remove_sink(sink); }

void flush() { state().dist->flush(); }

void write(Level level, std::string_view target, std::string_view message) {
  spdlog::details::log_msg msg(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                               spdlog::string_view_t(message.data(), message.size()));
  state().dist->log(msg);
}

// --- Capture ---------------------------------------------------------------

struct Capture::Impl {
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::mutex lines_mutex;
    std::vector<Line> lines;

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(lines_mutex);
      lines.push_back({from_spdlog(msg.level), std::string(msg.logger_name.data(), msg.logger_name.size()),
                       std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink = std::make_shared<Sink>();
  Level previous = Level::Info;
};

Capture::Capture() : impl_(std::make_shared<Impl>()) {
  {
    std::shared_lock lock(state().mutex);
    impl_->previous = state().default_level;
  }
  set_max_level(Level::Trace);
  add_sink(impl_->sink);
}

Capture::~Capture() {
  remove_sink(impl_->sink);
  set_max_level(impl_->previous);
}

std::vector<Capture::Line> Capture::lines() const {
  std::lock_guard lock(impl_->sink->lines_mutex);
  return impl_->sink->lines;
}

std::vector<Capture::Line> Capture::lines(std::string_view target) const {
  std::vector<Line> out;
  for (auto& l : lines()) {
    if (l.target == target) out.push_back(std::move(l));
  }
  return out;
}

bool Capture::contains(Level level, std::string_view message) const {
  for (const auto& l : lines()) {
    if (l.level == level && l.message == message) return true;
  }
  return false;
}

bool Capture::any_contains(std::string_view text) const {
  for (const auto& l : lines()) {
    if (l.message.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace corvane::base::log
