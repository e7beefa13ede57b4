// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/diagnostics/error_reporter.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::diagnostics {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;

const SystemInfo kInfo{"Linux", "Debian 12", "x86_64", 16, 32000, "0.0.23", "12.2.0"};

class ErrorReports : public ::testing::Test {
 protected:
  fs::path reports() const { return dir_.path() / "error_reports"; }
  fs::path log_file() const { return dir_.path() / "launcher_1.log"; }

  ErrorReport create(const NewErrorReport& args = {"TypeError", "boom", std::nullopt, "{}"}) {
    auto report = create_error_report(reports(), args, kInfo, Result<std::string>(log_file().string()));
    EXPECT_TRUE(report.has_value());
    return *report;
  }

  TempDir dir_;
};

TEST_F(ErrorReports, CreateWritesPrettyFileWithNullsAndRecentLogTail) {
  std::string log;
  for (int i = 1; i <= 250; ++i) log += "line " + std::to_string(i) + "\r\n";
  corvane::testing::write_file(log_file(), log);
  auto report = create();

  EXPECT_TRUE(std::regex_match(report.id, std::regex(R"(err_\d{8}_\d{6}_\d{3})"))) << report.id;
  EXPECT_TRUE(std::regex_match(
      report.timestamp,
      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)")))
      << report.timestamp;
  ASSERT_EQ(report.recent_logs.size(), 100u);
  EXPECT_EQ(report.recent_logs.front(), "line 151");
  EXPECT_EQ(report.recent_logs.back(), "line 250");

  auto text = corvane::testing::read_file(reports() / (report.id + ".json"));
  EXPECT_NE(text.find("\n  \"stack_trace\": null,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"screenshot_path\": null\n"), std::string::npos);
  EXPECT_LT(text.find("\"id\""), text.find("\"timestamp\""));
  EXPECT_LT(text.find("\"context\""), text.find("\"system_info\""));
  auto again = get_error_report(reports(), report.id);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::codec::to_json(*again), base::codec::to_json(report));
}

TEST_F(ErrorReports, RecentLogsFollowTheLogFile) {
  struct Case {
    std::string log;
    std::size_t lines;
    std::string last;
  } cases[] = {{"a\nb\n", 2, "b"}, {"a\nb", 2, "b"}, {"", 0, ""}};
  for (const auto& c : cases) {
    corvane::testing::write_file(log_file(), c.log);
    auto report = create();
    ASSERT_EQ(report.recent_logs.size(), c.lines);
    if (c.lines > 0) {
      EXPECT_EQ(report.recent_logs.back(), c.last);
    }
  }
  base::log::Capture capture;
  auto without_log =
      create_error_report(reports(), {"E", "m", "trace", "ctx"}, kInfo,
                          std::unexpected(base::LauncherError::not_found("No launcher log files found")));
  ASSERT_TRUE(without_log.has_value());
  EXPECT_TRUE(without_log->recent_logs.empty());
  EXPECT_EQ(without_log->stack_trace, "trace");
  EXPECT_TRUE(capture.contains(base::log::Level::Warn, "Could not find current log file for error report"));
}

TEST_F(ErrorReports, ReportsOfTheSameMillisecondKeepSeparateFiles) {
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.insert(create().id);
  EXPECT_EQ(ids.size(), 20u);
  auto listed = list_error_reports(reports());
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 20u);
}

TEST_F(ErrorReports, ListingSkipsForeignAndMalformedFilesNewestFirst) {
  EXPECT_TRUE(list_error_reports(reports())->empty());
  auto older = create();
  auto newer = create();
  fs::create_directories(reports());
  auto text = corvane::testing::read_file(reports() / (older.id + ".json"));
  corvane::testing::write_file(reports() / "copy.txt", text);
  corvane::testing::write_file(reports() / "copy.JSON", text);
  corvane::testing::write_file(reports() / "broken.json", "{\"id\": ");
  // A hand-edited timestamp decides the order, not the file name.
  auto edited = older;
  edited.id = "err_edited";
  edited.timestamp = "9999-01-01T00:00:00+00:00";
  edited.screenshot_path = "err_edited.png";
  corvane::testing::write_file(reports() / "err_edited.json", base::codec::to_json_pretty(edited));

  auto listed = list_error_reports(reports());
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].id, "err_edited");
  EXPECT_TRUE((*listed)[0].has_screenshot);
  EXPECT_EQ((*listed)[1].timestamp >= (*listed)[2].timestamp, true);
  EXPECT_FALSE((*listed)[1].has_screenshot);

  auto broken = get_error_report(reports(), "broken");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().code(), "JSON_ERROR");
}

TEST_F(ErrorReports, UnknownOrUnsafeIdsNameNoReport) {
  auto report = create();
  corvane::testing::write_file(dir_.path() / "outside.json",
                               corvane::testing::read_file(reports() / (report.id + ".json")));
  for (std::string id : {"nope", "", ".", "..", "../outside", "a/b"}) {
    auto got = get_error_report(reports(), id);
    ASSERT_FALSE(got.has_value()) << id;
    EXPECT_EQ(got.error().code(), "NOT_FOUND");
    EXPECT_EQ(got.error().text, "Error report not found: " + id);
    EXPECT_TRUE(delete_error_report(reports(), id).has_value());
  }
  EXPECT_TRUE(fs::exists(dir_.path() / "outside.json"));
}

TEST_F(ErrorReports, DeleteRemovesReportAndScreenshot) {
  auto report = create();
  corvane::testing::write_file(reports() / (report.id + ".png"), "png");
  ASSERT_TRUE(delete_error_report(reports(), report.id).has_value());
  EXPECT_FALSE(fs::exists(reports() / (report.id + ".json")));
  EXPECT_FALSE(fs::exists(reports() / (report.id + ".png")));
}

TEST_F(ErrorReports, CleanupRemovesOnlyEntriesOlderThanSevenDays) {
  EXPECT_EQ(cleanup_old_reports(reports()).value(), 0u);
  auto fresh = create();
  auto stale = create();
  auto now = fs::file_time_type::clock::now();
  fs::last_write_time(reports() / (stale.id + ".json"), now - std::chrono::hours(24 * 7 + 1));
  corvane::testing::write_file(reports() / "old.png", "png");
  fs::last_write_time(reports() / "old.png", now - std::chrono::hours(24 * 30));
  corvane::testing::write_file(reports() / "six_days.json", "{}");
  fs::last_write_time(reports() / "six_days.json", now - std::chrono::hours(24 * 6));

  base::log::Capture capture;
  EXPECT_EQ(cleanup_old_reports(reports()).value(), 2u);
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Cleaned up 2 old error reports"));
  EXPECT_TRUE(fs::exists(reports() / (fresh.id + ".json")));
  EXPECT_TRUE(fs::exists(reports() / "six_days.json"));
  EXPECT_FALSE(fs::exists(reports() / (stale.id + ".json")));
}

}  // namespace
}  // namespace corvane::diagnostics
