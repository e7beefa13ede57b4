// SPDX-License-Identifier: MIT
#include "startup/logging.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::app {
namespace {

namespace log = base::log;
using testing::TempDir;

// Collects forwarded events while it lives.
class ForwardedEvents {
 public:
  ForwardedEvents() {
    set_log_line_handler([this](const LogLineEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
    });
  }
  ~ForwardedEvents() { set_log_line_handler({}); }
  std::vector<LogLineEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<LogLineEvent> events_;
};

std::vector<std::string> file_lines(const std::filesystem::path& path) {
  log::flush();
  std::vector<std::string> lines;
  std::string text = testing::read_file(path);
  std::size_t start = 0;
  for (auto nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

TEST(LogLineParse, SplitsHeaderAndKeepsBracketsInMessage) {
  std::tm tm{};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 1;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  auto time = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(512);
  auto line =
      log::format_log_line({log::Level::Info, "corvane_lib::tray", "Showing window via tray menu [x]", time});
  EXPECT_EQ(line, "[2025-06-01 14:03:07.512 INFO corvane_lib::tray] Showing window via tray menu [x]");
  auto event = parse_forwarded_log_line(line + "\n");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->timestamp, "2025-06-01 14:03:07.512");
  EXPECT_EQ(event->level, "INFO");
  EXPECT_EQ(event->target, "corvane_lib::tray");
  EXPECT_EQ(event->message, "Showing window via tray menu [x]");
  EXPECT_EQ(event->to_json().dump(),
            R"({"level":"INFO","message":"Showing window via tray menu [x]","target":"corvane_lib::tray",)"
            R"("timestamp":"2025-06-01 14:03:07.512"})");
}

TEST(LogLineParse, LinesWithoutTheHeaderShapeAreNotForwarded) {
  for (const char* line : {"", "   \n", "no bracket", "[2025-06-01 14:03:07.512 INFO] three parts",
                           "[unterminated header", "x[2025-06-01 14:03:07.512 INFO t] m"}) {
    EXPECT_FALSE(parse_forwarded_log_line(line).has_value()) << line;
  }
  ForwardedEvents events;
  std::string invalid = "[2025-06-01 14:03:07.512 INFO t] \xff\xfe\n";
  EXPECT_EQ(LogForwarder::write(invalid), invalid.size());
  EXPECT_TRUE(events.events().empty());
}

TEST(LogSession, WritesFileAndForwardsEveryLineThatPassesTheLevels) {
  TempDir dir;
  ForwardedEvents events;
  log::set_max_level(log::Level::Info);
  {
    auto session = LogSession::open(dir.path(), 1700000000);
    ASSERT_TRUE(session.has_file());
    EXPECT_EQ(session.file_path(), dir.path() / "logs" / "launcher_1700000000.log");
    log::info("corvane_lib::tray", "Showing window via tray menu");
    log::debug("corvane_lib::tray", "not at the default level");
    log::info("curl", "chatty transport line");
    log::warn("curl", "transport warning");
    log::info("webkit", "web view chatter");

    auto lines = file_lines(session.file_path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" INFO corvane_lib::tray] Showing window via tray menu")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" WARN curl] transport warning")) << lines[1];
  }
  auto forwarded = events.events();
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].target, "corvane_lib::tray");
  EXPECT_EQ(forwarded[0].message, "Showing window via tray menu");
  EXPECT_EQ(forwarded[1].level, "WARN");
}

TEST(LogSession, SameSecondRunsAppendToOneFile) {
  TempDir dir;
  std::filesystem::path path;
  for (int run = 0; run < 2; ++run) {
    auto session = LogSession::open(dir.path(), 42);
    path = session.file_path();
    log::info("corvane_lib", "run {}", run);
  }
  auto lines = file_lines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] run 0"));
  EXPECT_TRUE(lines[1].ends_with("] run 1"));
}

TEST(LogSession, UnopenableLogFileLeavesOnlyTheForwarder) {
  TempDir dir;
  // A plain file where the logs folder should be: neither the folder nor the
  // log file can be made (this holds for root too, unlike permissions).
  testing::write_file(dir.path() / "logs", "not a folder");
  ForwardedEvents events;
  {
    auto session = LogSession::open(dir.path(), 7);
    EXPECT_FALSE(session.has_file());
    log::info("corvane_lib", "=== Corvane started ===");
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "logs"));
  auto forwarded = events.events();
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_EQ(forwarded[0].message, "=== Corvane started ===");
}

}  // namespace
}  // namespace corvane::app
