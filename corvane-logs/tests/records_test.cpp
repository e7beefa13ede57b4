// SPDX-License-Identifier: MIT
#include "corvane/logs/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::logs {
namespace {

using base::codec::from_json;
using base::codec::to_json;

TEST(RecordsTest, EmptyResultWritesNullCrashInfoAndNoPerformance) {
  LogAnalysisResult r;
  EXPECT_EQ(
      to_json(r),
      R"({"problems":[],"summary":{"total_lines":0,"error_count":0,"warning_count":0,"critical_count":0,)"
      R"("parse_time_ms":0},"optimizations":[],"crash_info":null,"error_groups":[]})");
}

TEST(RecordsTest, ProblemKeysAndEscapes) {
  DetectedProblem p;
  p.id = "x_1";
  p.title = "a\"b\\c\td Привет";
  p.severity = Severity::Critical;
  p.category = ProblemCategory::MemoryIssue;
  p.solutions.push_back({"t", "d", ChangeJvmArg{std::nullopt, "-XX:+UseG1GC"}, SolutionDifficulty::Easy, 90});
  EXPECT_EQ(
      to_json(p),
      R"({"id":"x_1","title":"a\"b\\c\td Привет","description":"","severity":"critical",)"
      R"("category":"memory_issue","status":"detected","log_line":null,"line_number":null,)"
      R"("solutions":[{"title":"t","description":"d","auto_fix":{"type":"change_jvm_arg","old_arg":null,)"
      R"("new_arg":"-XX:+UseG1GC"},"difficulty":"easy","success_rate":90}],"docs_links":[],"related_mods":[]})");
}

TEST(RecordsTest, OptionalPartsAndFloats) {
  CrashInfo info;
  info.main_cause = "boom";
  info.system_info = SystemInfo{};
  info.affected_level = AffectedLevel{"World", std::nullopt, std::nullopt};
  EXPECT_EQ(
      to_json(info),
      R"({"main_cause":"boom","stack_trace":[],"culprit_mod":null,"recommendations":[],"loaded_mods":[],)"
      R"("affected_level":{"name":"World"},"system_info":{}})");
  EXPECT_EQ(to_json(TpsIssue{20.0f, 20.0f, std::nullopt, std::nullopt}),
            R"({"current_tps":20.0,"expected_tps":20.0,"cause":null,"log_line":null})");
  EXPECT_EQ(to_json(SlowMod{"m", std::numeric_limits<float>::quiet_NaN(), 0.0f}),
            R"({"mod_id":"m","avg_tick_ms":null,"tick_percentage":0.0})");
}

TEST(RecordsTest, AutoFixReading) {
  struct Case {
    std::string_view json;
    bool ok;
    std::string_view error_part;
  };
  const std::vector<Case> cases{
      {R"({"type":"verify_files","path":"x"})", true, ""},
      {R"(["reset_configs"])", true, ""},
      {R"(["reset_configs", 1])", false, "invalid length 1"},
      {R"({"filename":"a.jar","type":"remove_mod"})", true, ""},
      {R"({"type":"remove_mod"})", false, "missing field `filename`"},
      {R"({"type":"change_jvm_arg","new_arg":"x"})", true, ""},
      {R"({"type":"change_jvm_arg","old_arg":"x"})", false, "missing field `new_arg`"},
      {R"({"type":"increase_ram","recommended_mb":"6144"})", false, "invalid type"},
      {R"({"type":"increase_ram","recommended_mb":6144.0})", false, "invalid type"},
      {R"({"type":"increase_ram","recommended_mb":4294967296})", false, "invalid value"},
      {R"({"type":"increase_ram","recommended_mb":4294967295})", true, ""},
      {R"({"type":"Remove_mod"})", false, "unknown variant"},
      {R"({"type":"remove_mod","type":"remove_mod"})", false, "duplicate field `type`"},
      {R"("remove_mod")", false, "internally tagged enum AutoFix"},
      {R"(["download_mod","a","b"])", false, "struct variant AutoFix::DownloadMod with 3 elements"},
      {R"({})", false, "missing field `type`"},
  };
  for (const auto& c : cases) {
    auto fix = from_json<AutoFix>(c.json);
    EXPECT_EQ(fix.has_value(), c.ok) << c.json;
    if (!c.ok && !fix.has_value()) {
      EXPECT_NE(fix.error().find(c.error_part), std::string::npos) << fix.error();
    }
  }
}

TEST(RecordsTest, EveryAutoFixRoundTrips) {
  const std::vector<AutoFix> fixes{RemoveMod{"a.jar"},       DownloadMod{"QSL", "modrinth", "qsl"},
                                   ChangeJvmArg{"-a", "-b"}, IncreaseRam{6144},
                                   ReinstallMod{"b.jar"},    DeleteConfig{"config/x.toml"},
                                   InstallJava{17},          UpdateLoader{"fabric"},
                                   ResetConfigs{},           VerifyFiles{}};
  for (const auto& fix : fixes) {
    auto back = from_json<AutoFix>(to_json(fix));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(to_json(*back), to_json(fix));
  }
}

TEST(RecordsTest, StoredTextsReadBack) {
  auto minimal =
      LogAnalysisResult::from_json_str(R"({"problems":[],"optimizations":[],"summary":[10,2,1,0,5]})");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->summary.total_lines, 10u);
  EXPECT_FALSE(minimal->crash_info);
  EXPECT_FALSE(minimal->performance);
  EXPECT_FALSE(LogAnalysisResult::from_json_str(R"({"problems":[],"optimizations":[],"error_groups":null,)"
                                                R"("summary":[0,0,0,0,0]})"));
  EXPECT_FALSE(LogAnalysisResult::from_json_str(R"({"problems":[],"optimizations":[],"summary":[0,0,0,0]})"));

  auto problems = DetectedProblem::list_from_json_str(
      R"([{"id":"a","title":"t","description":"d","severity":{"error":null},"category":"unknown",)"
      R"("solutions":[],"docs_links":[],"related_mods":[],"line_number":4294967295}])");
  ASSERT_TRUE(problems) << problems.error();
  EXPECT_EQ((*problems)[0].severity, Severity::Error);
  EXPECT_EQ((*problems)[0].status, ProblemStatus::Detected);
  EXPECT_FALSE(DetectedProblem::list_from_json_str(
      R"([{"id":"a","title":"t","description":"d","severity":"Error","category":"unknown",)"
      R"("solutions":[],"docs_links":[],"related_mods":[]}])"));
  EXPECT_FALSE(string_list_from_json_str(R"(["a", 1])"));

  auto crash = base::codec::from_json<CrashInfo>(
      R"(["x", [], null, [], null, null, null, null, null, [], null, null, null])");
  ASSERT_TRUE(crash) << crash.error();
  auto short_crash =
      base::codec::from_json<CrashInfo>(R"(["x", [], null, [], null, null, null, null, null])");
  ASSERT_FALSE(short_crash);
  EXPECT_NE(short_crash.error().find("invalid length 10"), std::string::npos) << short_crash.error();
}

}  // namespace
}  // namespace corvane::logs
