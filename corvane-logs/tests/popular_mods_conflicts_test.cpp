// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "../src/patterns/build.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {
namespace {

using enum ProblemCategory;

// Every problem the module's patterns make of one line, in list order.
std::vector<DetectedProblem> module_problems(std::string_view line, std::uint32_t line_number = 5) {
  std::vector<DetectedProblem> out;
  for (const auto& pattern : popular_mods_conflict_patterns()) {
    if (auto groups = pattern.captures(line)) {
      if (auto found = pattern.handler(*groups, line, line_number)) out.push_back(std::move(*found));
    }
  }
  return out;
}

std::string fix_json(AutoFix fix) { return base::codec::to_json(fix); }
std::string fix_of(const DetectedProblem& p, std::size_t i) {
  const auto& fix = p.solutions.at(i).auto_fix;
  return fix ? fix_json(*fix) : "none";
}

struct Case {
  std::string_view line;
  std::string_view id;
  std::string_view title;
  ProblemCategory category;
  Severity severity;
  std::vector<std::string> related_mods;
  std::vector<std::string> fixes;  // per solution, in list order
};

TEST(PopularModsConflictsTest, EachPatternYieldsItsProblem) {
  const std::string none = "none";
  const std::vector<Case> cases{
      {"[Render thread/ERROR]: Sodium crash detected while building chunk meshes",
       "sodium_conflict_5",
       "Конфликт с Sodium/Rubidium",
       ModConflict,
       Severity::Error,
       {"sodium"},
       {fix_json(DownloadMod{"Indium", "modrinth", "indium"}), none}},
      {"[Render thread/ERROR]: [Oculus] Shader program composite1 failed to compile",
       "shader_error_5",
       "Ошибка шейдера",
       RenderingError,
       Severity::Error,
       {"iris"},
       {none, none}},
      {"[Render thread/ERROR]: [JEI] Error while running plugin gizmo:jei_plugin during register",
       "recipe_viewer_error_5",
       "Ошибка просмотрщика рецептов",
       ModConflict,
       Severity::Warning,
       {"jei", "rei", "emi"},
       {none}},
      {"[Render thread/WARN]: com.simibubi.create.content.trains.TrackGraph: Error while syncing graph",
       "create_error_5",
       "Ошибка Create",
       ModConflict,
       Severity::Error,
       {"create"},
       {none}},
      {"[main/WARN]: Create Crafts & Additions needs Flywheel 0.6.10, which is absent",
       "flywheel_missing_5",
       "Требуется Flywheel",
       MissingDependency,
       Severity::Error,
       {"flywheel", "create"},
       {fix_json(DownloadMod{"Flywheel", "modrinth", "flywheel"})}},
      {"[main/WARN]: Backpacked needs Trinkets to show its slot",
       "curios_missing_5",
       "Требуется Curios/Trinkets API",
       MissingDependency,
       Severity::Error,
       {"curios", "trinkets"},
       {none}},
      {"[main/WARN]: Botania needs Patchouli for the Lexica Botania",
       "patchouli_missing_5",
       "Требуется Patchouli",
       MissingDependency,
       Severity::Error,
       {"patchouli"},
       {fix_json(DownloadMod{"Patchouli", "modrinth", "patchouli"})}},
  };
  for (const auto& c : cases) {
    const auto found = module_problems(c.line);
    ASSERT_EQ(found.size(), 1u) << c.line;
    const DetectedProblem& p = found.front();
    EXPECT_EQ(p.id, c.id) << c.line;
    EXPECT_EQ(p.title, c.title) << c.line;
    EXPECT_EQ(p.category, c.category) << c.line;
    EXPECT_EQ(p.severity, c.severity) << c.line;
    EXPECT_EQ(p.status, ProblemStatus::Detected);
    EXPECT_EQ(p.log_line, c.line);
    EXPECT_EQ(p.line_number, 5u);
    EXPECT_EQ(p.related_mods, c.related_mods) << c.line;
    ASSERT_EQ(p.solutions.size(), c.fixes.size()) << c.line;
    for (std::size_t i = 0; i < c.fixes.size(); ++i) EXPECT_EQ(fix_of(p, i), c.fixes[i]) << c.line;
    EXPECT_EQ(p.docs_links.empty(), c.id != "create_error_5") << c.line;

    // In the whole base no earlier module takes these lines.
    std::atomic<std::size_t> counter{0};
    const auto first = match_log_line(counter, 5, c.line);
    ASSERT_TRUE(first) << c.line;
    EXPECT_EQ(first->id, c.id) << c.line;
  }
}

TEST(PopularModsConflictsTest, ProblemCarriesItsLineAndLink) {
  const auto sodium = module_problems("[Render thread/ERROR]: Sodium crash detected", 120);
  ASSERT_EQ(sodium.size(), 1u);
  EXPECT_EQ(sodium[0].id, "sodium_conflict_120");
  EXPECT_EQ(sodium[0].line_number, 120u);
  ASSERT_EQ(sodium[0].solutions.size(), 2u);
  EXPECT_EQ(sodium[0].solutions[0].title, "Установить Indium (для Fabric)");
  EXPECT_EQ(sodium[0].solutions[0].success_rate, 80);
  EXPECT_EQ(sodium[0].solutions[1].difficulty, SolutionDifficulty::Medium);

  set_docs_setting_reader([](std::string_view key) -> std::optional<std::string> {
    if (key == base::endpoints::kModrinthSite) return "http://127.0.0.1:9/";
    return std::nullopt;
  });
  const auto create = module_problems("com.simibubi.create.Create: Exception in tick");
  set_docs_setting_reader(nullptr);
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].docs_links, std::vector<std::string>{"http://127.0.0.1:9/mod/create"});
}

TEST(PopularModsConflictsTest, MatchingFollowsWordOrderAndIgnoresCase) {
  const std::vector<std::pair<std::string_view, std::string_view>> taken{
      {"IRIS shader compile FAILED", "shader_error_5"},
      {"iris: failed to load pack", "shader_error_5"},
      // The viewer names also match inside longer words.
      {"premium bundle error on load", "recipe_viewer_error_5"},
  };
  for (const auto& [line, id] : taken) {
    const auto found = module_problems(line);
    ASSERT_EQ(found.size(), 1u) << line;
    EXPECT_EQ(found[0].id, id) << line;
  }
  // The mod or package has to come before the failure word.
  for (std::string_view line : {"java.lang.RuntimeException in COM.SIMIBUBI.CREATE",
                                "failed to load something from iris", "Patchouli is missing"}) {
    EXPECT_TRUE(module_problems(line).empty()) << line;
  }
}

TEST(PopularModsConflictsTest, LineMatchingSeveralPatternsGivesOneProblemEach) {
  const auto found = module_problems("Sodium requires Flywheel and crashed");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, "sodium_conflict_5");
  EXPECT_EQ(found[1].id, "flywheel_missing_5");
}

}  // namespace
}  // namespace corvane::logs
