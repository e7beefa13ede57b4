// SPDX-License-Identifier: MIT
#include "corvane/logs/instance_logs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::logs {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

void set_age(const fs::path& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

std::vector<std::string> labels(const std::vector<InstanceLogFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.label);
  return out;
}

TEST(InstanceLogFilesTest, FindsMainAndRecentExtraLogs) {
  testing::TempDir dir;
  EXPECT_TRUE(find_instance_log_files(dir / "missing").empty());
  write_file(dir / "logs" / "latest.log", "x");
  write_file(dir / "crash-reports" / "crash-old.txt", "old");
  write_file(dir / "crash-reports" / "crash-new.txt", "new");
  write_file(dir / "crash-reports" / "crash-newest.TXT", "not a report");
  set_age(dir / "crash-reports" / "crash-old.txt", std::chrono::hours(5));
  set_age(dir / "crash-reports" / "crash-new.txt", std::chrono::hours(1));
  set_age(dir / "crash-reports" / "crash-newest.TXT", std::chrono::seconds(0));
  write_file(dir / "kubejs" / "logs" / "server.log", "k");
  write_file(dir / "kubejs" / "logs" / "stale.log", "k");
  set_age(dir / "kubejs" / "logs" / "stale.log", std::chrono::hours(48));
  write_file(dir / "config" / "jei" / "jei.txt", "j");
  write_file(dir / "logs" / "crafttweaker.log", "c");
  write_file(dir / "server.log", "s");
  write_file(dir / "debug.log", "d");

  const auto files = find_instance_log_files(dir.path());
  EXPECT_EQ(labels(files), (std::vector<std::string>{"Minecraft", "Crash Report", "KubeJS", "JEI",
                                                     "CraftTweaker", "server (root)"}));
  EXPECT_EQ(files[1].path.filename(), "crash-new.txt");
  EXPECT_EQ(files[2].path.filename(), "server.log");

  const auto now = std::chrono::system_clock::now();
  EXPECT_TRUE(has_fresh_log_since(dir.path(), now + std::chrono::seconds(1)));
  set_age(dir / "logs" / "latest.log", std::chrono::hours(2));
  EXPECT_FALSE(has_fresh_log_since(dir.path(), now));
  EXPECT_TRUE(has_fresh_log_since(dir.path(), now - std::chrono::hours(1) - std::chrono::seconds(1)));
}

TEST(InstanceLogFilesTest, ReadsOnlyTheTailOfAHugeLog) {
  testing::TempDir dir;
  std::string big(kMaxLogReadBytes + 1, 'a');
  big.front() = 'X';
  big.back() = 'Z';
  write_file(dir / "big.log", big);
  auto read = read_log_file(dir / "big.log");
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->size(), kMaxLogReadBytes);
  EXPECT_EQ(read->front(), 'a');
  EXPECT_EQ(read->back(), 'Z');
  EXPECT_FALSE(read_log_file(dir / "none.log"));
}

class InstanceAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::process_data_root();
    testing::exec_sql("DELETE FROM crash_history; DELETE FROM log_analysis_cache; DELETE FROM instances;");
    testing::exec_sql(
        "INSERT INTO instances (id, name, version, loader, loader_version, instance_type, dir, created_at, "
        "updated_at) VALUES ('inst', 'inst', '1.20.1', 'fabric', '0.15.11', 'client', 'inst', "
        "'2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
    dir_ = *base::instance_dir("inst");
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::int64_t count(std::string_view table) {
    auto conn = db::get_pooled_conn();
    return (*conn)
        ->query_value<std::int64_t>(std::string("SELECT COUNT(*) FROM ") + std::string(table))
        ->value_or(-1);
  }

  fs::path dir_;
};

TEST_F(InstanceAnalysisTest, MergesFilesCachesAndRecordsTheCrash) {
  EXPECT_EQ(analyze_instance_logs_cached("inst", false).error().display(), "Not found: No log files found");
  EXPECT_FALSE(analyze_instance_logs_cached("../x", false));

  write_file(dir_ / "logs" / "latest.log",
             "[12:00:00] [main/INFO]: Setting user: Player\n"
             "[12:00:05] [main/ERROR]: AccessWidener failed to apply widener of gizmo\n");
  write_file(dir_ / "crash-reports" / "crash-1.txt",
             "---- Minecraft Crash Report ----\n"
             "Description: Out of memory\n"
             "java.lang.OutOfMemoryError: Java heap space\n"
             "AccessWidener failed again\n");
  auto first = analyze_instance_logs_cached("inst", false);
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_EQ(first->problems.size(), 2u);
  EXPECT_EQ(first->problems[0].id, "crash_report_oom_3");
  EXPECT_TRUE(first->problems[0].description.starts_with("[Crash Report] "));
  EXPECT_EQ(first->problems[1].id, "minecraft_access_widener_2");
  EXPECT_EQ(first->summary.total_lines, 6u);
  ASSERT_TRUE(first->crash_info);
  EXPECT_EQ(first->crash_info->main_cause, "Out of memory");
  EXPECT_EQ(count("log_analysis_cache"), 1);
  EXPECT_EQ(count("crash_history"), 1);
  auto conn = db::get_pooled_conn();
  auto row = (*conn)->query_optional(
      "SELECT log_type, problems_json, minecraft_version, loader_version FROM crash_history",
      [](const db::Row& r) -> base::Result<std::vector<std::string>> {
        return std::vector<std::string>{*r.get<std::string>(0), *r.get<std::string>(1),
                                        *r.get<std::string>(2), *r.get<std::string>(3)};
      });
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((**row)[0], "crash");
  auto stored = DetectedProblem::list_from_json_str((**row)[1]);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->size(), 2u);
  EXPECT_EQ((**row)[2], "1.20.1");
  EXPECT_EQ((**row)[3], "0.15.11");

  // Unchanged files: the stored result, nothing written.
  auto second = analyze_instance_logs_cached("inst", false);
  ASSERT_TRUE(second);
  EXPECT_EQ(base::codec::to_json(*second), base::codec::to_json(*first));
  EXPECT_EQ(count("crash_history"), 1);
  // Forced: analysed again and recorded again.
  ASSERT_TRUE(analyze_instance_logs_cached("inst", true));
  EXPECT_EQ(count("crash_history"), 2);
  // A changed log is a new fingerprint.
  write_file(dir_ / "logs" / "latest.log", "[12:00:00] [main/INFO]: Setting user: Player\nall good\n");
  fs::remove_all(dir_ / "crash-reports");
  auto clean = analyze_instance_logs_cached("inst", false);
  ASSERT_TRUE(clean);
  EXPECT_TRUE(clean->problems.empty());
  EXPECT_EQ(count("crash_history"), 2);
}

TEST_F(InstanceAnalysisTest, CacheRowsThatDoNotReadAreMisses) {
  store_analysis_cache("inst", "fp", LogAnalysisResult{});
  EXPECT_TRUE(load_analysis_cache("inst", "fp"));
  EXPECT_FALSE(load_analysis_cache("inst", "other"));
  testing::exec_sql("UPDATE log_analysis_cache SET result_json = '{\"problems\":null}'");
  EXPECT_FALSE(load_analysis_cache("inst", "fp"));
  const auto unknown = load_instance_version_info("nobody");
  EXPECT_FALSE(unknown.game_version);
}

}  // namespace
}  // namespace corvane::logs
