// SPDX-License-Identifier: MIT
// What a crashed client's event carries, and the command that analyses an
// instance's logs.
#include "corvane/logs/crash_analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "corvane/base/paths.hpp"
#include "corvane/logs/commands.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::logs {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

class CrashAnalysisTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    testing::exec_sql("DELETE FROM crash_history; DELETE FROM log_analysis_cache;");
    add_instance("c1", "Crashy");
    dir_ = base::instances_dir() / "c1";
  }
  static std::int64_t crash_rows() {
    auto conn = db::get_pooled_conn();
    return (*conn)->query_value<std::int64_t>("SELECT COUNT(*) FROM crash_history")->value_or(-1);
  }
  fs::path dir_;
};

TEST_F(CrashAnalysisTest, FreshGameLogGivesTheProblemsAndIsRecorded) {
  const auto started = system_clock::now() - std::chrono::seconds(30);
  testing::write_file(dir_ / "logs" / "latest.log",
                      "[12:00:00] [main/INFO]: Setting user: Player\n"
                      "[12:00:09] [Render thread/ERROR]: java.lang.OutOfMemoryError: Java heap space\n");
  const nlohmann::json problems = analyze_crash("c1", dir_, started, "unrelated output\n");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["id"], "minecraft_oom_2");
  EXPECT_EQ(problems[0]["category"], "memory_issue");
  EXPECT_EQ(problems[0]["solutions"][0]["auto_fix"]["type"], "increase_ram");
  EXPECT_EQ(crash_rows(), 1);
}

TEST_F(CrashAnalysisTest, WithoutAFreshLogTheRecentOutputIsAnalysed) {
  testing::write_file(dir_ / "logs" / "latest.log", "java.lang.OutOfMemoryError: Java heap space\n");
  const auto started = system_clock::now() + std::chrono::minutes(5);
  const std::string output =
      "Setting user: Player\n"
      "java.lang.ClassCastException: a.B cannot be cast to c.D\n";
  const nlohmann::json problems = analyze_crash("c1", dir_, started, output);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["id"], "class_cast_2");
  EXPECT_EQ(crash_rows(), 0);
  EXPECT_TRUE(analyze_crash("c1", dir_, started, "all fine\n").empty());
}

TEST_F(CrashAnalysisTest, CommandAnalysesTheInstanceLogs) {
  const auto rows = command_rows();
  EXPECT_TRUE(
      std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.name == "analyze_instance_log"; }));
  EXPECT_EQ(analyze_instance_log_command("c1", std::nullopt).error().display(),
            "Not found: No log files found");
  testing::write_file(
      dir_ / "logs" / "latest.log",
      "Setting user: Player\nQuilt mod 'gizmo' requires quilt_standard_libraries, which is missing\n");
  auto result = analyze_instance_log_command("c1", true);
  ASSERT_TRUE(result) << result.error().display();
  ASSERT_EQ(result->problems.size(), 1u);
  EXPECT_EQ(result->problems[0].category, ProblemCategory::MissingDependency);
}

}  // namespace
}  // namespace corvane::logs
