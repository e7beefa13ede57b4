// SPDX-License-Identifier: MIT
#include "corvane/game/java_requirement.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

TEST(JavaRequirementTest, TableByTheShapeOfTheVersionId) {
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"1.16.5", 8},     {"1.17", 17},     {"1.18.2", 17},         {"1.20", 17},
      {"1.20.4", 17},    {"1.20.5", 21},   {"1.20.6", 21},         {"1.21", 21},
      {"1.21.4", 21},    {"1.8.9", 8},     {"1.20.5-pre1", 21},    {"1.20.5-rc1", 21},
      {"1.21-pre1", 21}, {"1.20-rc1", 17}, {"20w45a", 8},          {"21w19a", 17},
      {"23w51b", 17},    {"24w14a", 21},   {"25w14craftmine", 21}, {"26w01a", 25},
      {"25.1", 21},      {"26.1", 25},     {"26.1.2", 25},         {"26", 25},
      {"1", 8},          {"b1.7.3", 8},    {"preclassic", 8},      {"1.20.4w", 17},
      {"", 8},
  };
  for (const auto& [id, major] : cases) EXPECT_EQ(java_major_for_mc_version(id), major) << id;
}

TEST(JavaRequirementTest, LeadingNumberReadsOnlyLeadingDigits) {
  EXPECT_EQ(leading_number("5-pre1"), 5U);
  EXPECT_EQ(leading_number("21"), 21U);
  EXPECT_EQ(leading_number("pre1"), std::nullopt);
  EXPECT_EQ(leading_number("+5"), std::nullopt);
  EXPECT_EQ(leading_number("99999999999"), std::nullopt);
}

TEST(JavaRequirementTest, TheVersionRecordOnDiskWinsOverTheTable) {
  corvane::testing::process_data_root();
  testing::write_file(*base::version_json_path("1.17"),
                      R"({"id":"1.17","type":"release","libraries":[],"mainClass":"M","javaVersion":)"
                      R"({"component":"java-runtime-alpha","majorVersion":16}})");
  testing::write_file(*base::version_json_path("1.18"),
                      R"({"id":"1.18","type":"release","libraries":[],"mainClass":"M"})");
  testing::write_file(*base::version_json_path("1.19"), "not json");
  base::log::Capture capture;
  EXPECT_EQ(required_java_major("1.17"), 16U);
  EXPECT_EQ(required_java_major_async("1.17"), 16U);
  EXPECT_EQ(required_java_major_async("1.18"), 17U);
  EXPECT_EQ(required_java_major("1.19"), 17U);
  EXPECT_EQ(required_java_major("1.12.2"), 8U);
  std::size_t lines = 0;
  for (const auto& line : capture.lines()) {
    if (line.message == "Java version from version JSON for MC 1.17: 16") ++lines;
  }
  EXPECT_EQ(lines, 2U);
}

}  // namespace
}  // namespace corvane::game
