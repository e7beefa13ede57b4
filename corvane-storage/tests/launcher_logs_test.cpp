// SPDX-License-Identifier: MIT
#include "corvane/storage/launcher_logs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "corvane/base/command/row.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class LauncherLogsTest : public testing::DataFolderTest {
 protected:
  // The newest log file, stamped a minute after any other.
  fs::path current(std::string_view content) {
    const fs::path path = base::logs_dir() / "launcher_200.log";
    write_file(path, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::minutes(1));
    return path;
  }
};

TEST(ParseLogLine, Table) {
  struct Case {
    std::string_view line;
    std::optional<LauncherLogEntry> entry;
  } cases[] = {
      {"[2026-12-16 18:05:01.123 INFO corvane_lib::paths] Copied background image: a -> b",
       LauncherLogEntry{"2026-12-16 18:05:01.123", "INFO", "corvane_lib::paths",
                        "Copied background image: a -> b"}},
      {"[a b] c", LauncherLogEntry{"a b", "INFO", "", "c"}},
      {"[d t W] m", LauncherLogEntry{"d t", "W", "", "m"}},
      {"[d t W x y] m", LauncherLogEntry{"d t", "W", "x y", "m"}},
      {"[]", LauncherLogEntry{"", "INFO", "", ""}},
      {"[x]", LauncherLogEntry{"x", "INFO", "", ""}},
      {"[x]yz", LauncherLogEntry{"x", "INFO", "", "z"}},
      {" [d t W] m", LauncherLogEntry{"", "INFO", "", " [d t W] m"}},
      {"", LauncherLogEntry{"", "INFO", "", ""}},
      {"[no close", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_log_line(c.line), c.entry) << c.line;
}

TEST_F(LauncherLogsTest, MissingFolderAndMissingFiles) {
  fs::remove_all(base::logs_dir());
  auto r = get_current_log_path();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, base::ErrorKind::NotFound);
  EXPECT_EQ(r.error().text, "Logs directory not found");
  EXPECT_EQ(clear_logs().value_or(99), 0u);

  fs::create_directories(base::logs_dir());
  write_file(base::logs_dir() / "other.log", "x");
  EXPECT_EQ(read_launcher_logs(std::nullopt).error().text, "No launcher log files found");
  EXPECT_EQ(tail_launcher_logs(0, std::nullopt).error().text, "No launcher log files found");
}

TEST_F(LauncherLogsTest, TailCountsLinesAndLimitsEntries) {
  write_file(base::logs_dir() / "launcher_100.log", "[old file]\n");
  const auto path = current("[d t INFO a] one\r\n[d t WARN b] two\n[broken\nfour\n[d t ERROR c] five");
  EXPECT_EQ(get_current_log_path().value(), path.string());

  auto all = tail_launcher_logs(0, std::nullopt);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->second, 5u);
  ASSERT_EQ(all->first.size(), 4u);
  EXPECT_EQ(all->first[0], (LauncherLogEntry{"d t", "INFO", "a", "one"}));  // CR LF = LF
  EXPECT_EQ(all->first[2], (LauncherLogEntry{"", "INFO", "", "four"}));

  auto rest = tail_launcher_logs(3, std::nullopt).value();
  ASSERT_EQ(rest.first.size(), 2u);
  EXPECT_EQ(rest.first[1].message, "five");
  auto last = tail_launcher_logs(0, 2).value();
  ASSERT_EQ(last.first.size(), 2u);
  EXPECT_EQ(last.first[0].message, "four");
  EXPECT_TRUE(tail_launcher_logs(9, std::nullopt).value().first.empty());
  EXPECT_TRUE(tail_launcher_logs(0, 0).value().first.empty());

  // The command's answer: the entries and the next line number.
  const auto j = base::command::result_json(last);
  EXPECT_EQ(j.dump(), R"([[{"timestamp":"","level":"INFO","target":"","message":"four"},)"
                      R"({"timestamp":"d t","level":"ERROR","target":"c","message":"five"}],5])");
}

TEST_F(LauncherLogsTest, ReadTakesTheLastLinesBeforeParsing) {
  current("[d t INFO a] one\n[d t INFO a] header\ncontinued\nmore\n");
  auto entries = read_launcher_logs(3).value();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "header");
  EXPECT_EQ(entries[2], (LauncherLogEntry{"", "INFO", "", "more"}));
  EXPECT_TRUE(read_launcher_logs(0).value().empty());
  EXPECT_EQ(read_launcher_logs(std::nullopt).value().size(), 4u);

  current("");
  EXPECT_TRUE(read_launcher_logs(std::nullopt).value().empty());
  EXPECT_EQ(tail_launcher_logs(0, std::nullopt).value().second, 0u);

  current("valid\n\xff\xfe");
  auto bad = read_launcher_logs(std::nullopt);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, base::ErrorKind::Io);
}

TEST_F(LauncherLogsTest, ClearLogsKeepsOnlyTheCurrentFile) {
  write_file(base::logs_dir() / "launcher_100.log", std::string(10, 'a'));
  write_file(base::logs_dir() / "notes.txt", std::string(5, 'b'));
  write_file(base::logs_dir() / "crash" / "c.log", std::string(20, 'c'));
  const auto path = current("current");
  EXPECT_EQ(clear_logs().value(), 35u);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(base::logs_dir())) left.push_back(e.path());
  EXPECT_THAT(left, ::testing::ElementsAre(path));
}

}  // namespace
}  // namespace corvane::storage
