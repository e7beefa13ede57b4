// SPDX-License-Identifier: MIT
#include "startup/logging.hpp"

#include <spdlog/common.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::app {
namespace {

namespace log = base::log;

constexpr std::string_view kTarget = "corvane_lib";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

struct HandlerSlot {
  std::mutex mutex;
  std::shared_ptr<const std::function<void(const LogLineEvent&)>> handler;
};

HandlerSlot& handler_slot() {
  static HandlerSlot slot;
  return slot;
}

class ForwarderSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    LogForwarder::write(std::string_view(line.data(), line.size()));
  }
  void flush_() override {}
};

}  // namespace

nlohmann::json LogLineEvent::to_json() const {
  return {{"timestamp", timestamp}, {"level", level}, {"target", target}, {"message", message}};
}

std::optional<LogLineEvent> parse_forwarded_log_line(std::string_view line) {
  auto text = trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  auto close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  auto header = text.substr(1, close - 1);
  auto message = trim(text.substr(close + 1));
  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    auto space = header.find(' ');
    if (space == std::string_view::npos) break;
    parts.push_back(header.substr(0, space));
    header.remove_prefix(space + 1);
  }
  parts.push_back(header);
  if (parts.size() < 4) return std::nullopt;
  return LogLineEvent{std::string(parts[0]) + " " + std::string(parts[1]), std::string(parts[2]),
                      std::string(parts[3]), std::string(message)};
}

void set_log_line_handler(std::function<void(const LogLineEvent&)> handler) {
  auto& slot = handler_slot();
  std::lock_guard lock(slot.mutex);
  if (handler) {
    slot.handler = std::make_shared<const std::function<void(const LogLineEvent&)>>(std::move(handler));
  } else {
    slot.handler.reset();
  }
}

std::size_t LogForwarder::write(std::string_view bytes) {
  std::shared_ptr<const std::function<void(const LogLineEvent&)>> handler;
  {
    auto& slot = handler_slot();
    std::lock_guard lock(slot.mutex);
    handler = slot.handler;
  }
  if (!handler || !base::is_valid_utf8(bytes)) return bytes.size();
  if (auto event = parse_forwarded_log_line(bytes)) {
    try {
      (*handler)(*event);
    } catch (...) {
      // A failure to emit must never reach the thread that logged.
    }
  }
  return bytes.size();
}

std::shared_ptr<spdlog::sinks::sink> LogForwarder::make_sink() { return std::make_shared<ForwarderSink>(); }

struct LogSession::Impl {
  std::filesystem::path file_path;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::shared_ptr<spdlog::sinks::sink> forwarder;
};

LogSession::LogSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LogSession::LogSession(LogSession&&) noexcept = default;
LogSession& LogSession::operator=(LogSession&&) noexcept = default;

LogSession::~LogSession() {
  if (!impl_) return;
  if (impl_->file) {
    impl_->file->flush();
    log::remove_sink(impl_->file);
  }
  log::remove_sink(impl_->forwarder);
}

LogSession LogSession::open(const std::filesystem::path& data_dir, std::int64_t session_id) {
  auto impl = std::make_unique<Impl>();
  auto logs_dir = data_dir / "logs";
  std::error_code ec;
  std::filesystem::create_directories(logs_dir, ec);  // a failure shows as the open failing below
  impl->file_path = logs_dir / ("launcher_" + std::to_string(session_id) + ".log");
  try {
    impl->file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(impl->file_path.string(), false);
  } catch (const spdlog::spdlog_ex&) {
    impl->file.reset();
  }
  for (auto prefix : kQuietTargets) log::set_target_level(prefix, log::Level::Warn);
  if (impl->file) log::add_sink(impl->file);
  impl->forwarder = LogForwarder::make_sink();
  log::add_sink(impl->forwarder);
  return LogSession(std::move(impl));
}

const std::filesystem::path& LogSession::file_path() const { return impl_->file_path; }
bool LogSession::has_file() const { return impl_->file != nullptr; }

void init_logging(const std::filesystem::path& data_dir) {
  static std::mutex mutex;
  static std::optional<LogSession> installed;
  std::lock_guard lock(mutex);
  if (installed) {
    std::fprintf(stderr, "Failed to initialize logger: %s\n", "a logger is already installed");
    return;
  }
  auto session_id =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  log::set_max_level(log::Level::Info);
  installed.emplace(LogSession::open(data_dir, session_id));
  log::info(kTarget, "=== Corvane started ===");
  log::info(kTarget, "Session ID: {}", session_id);
  log::info(kTarget, "Log file: {}", installed->file_path().string());
}

}  // namespace corvane::app
