// SPDX-License-Identifier: MIT
#include "corvane/logs/analysis.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/base/log.hpp"
#include "corvane/logs/patterns.hpp"

namespace corvane::logs {
namespace {

// A client log: an older session, then the session that crashed.
constexpr std::string_view kSessionMarker = "[12:00:00] [main/INFO]: Setting user: Player\n";

const DetectedProblem* find_problem(const LogAnalysisResult& r, std::string_view id_prefix) {
  auto it = std::find_if(r.problems.begin(), r.problems.end(),
                         [&](const DetectedProblem& p) { return p.id.starts_with(id_prefix); });
  return it == r.problems.end() ? nullptr : &*it;
}

TEST(AnalysisTest, EachDetectorFindsItsProblem) {
  struct Case {
    std::string line;
    std::string_view id_prefix;
    ProblemCategory category;
    Severity severity;
  };
  const std::vector<Case> cases{
      {"[12:01:00] [Render thread/ERROR]: java.lang.OutOfMemoryError: Java heap space", "oom_",
       ProblemCategory::MemoryIssue, Severity::Critical},
      {"[12:01:00] [main/ERROR]: Quilt loader: missing dependency quilt_standard_libraries",
       "qsl_missing_", ProblemCategory::MissingDependency, Severity::Error},
      {"[12:01:00] [main/ERROR]: java.lang.ClassCastException: a.B cannot be cast to c.D", "class_cast_",
       ProblemCategory::ModConflict, Severity::Error},
      {"[12:01:00] [main/ERROR]: Error loading class: java.lang.IllegalAccessError: tried to access "
       "com.example.Hidden",
       "illegal_access_", ProblemCategory::VersionMismatch, Severity::Error},
      {"[12:01:00] [main/ERROR]: [CraftTweaker] ERROR: Exception in recipes/main.zs:12",
       "crafttweaker_error_", ProblemCategory::ConfigError, Severity::Error},
      {"[12:01:00] [main/ERROR]: AccessWidener failed to apply widener of gizmo", "access_widener_",
       ProblemCategory::ModConflict, Severity::Error},
  };
  for (const auto& c : cases) {
    const std::string log = fmt::format("{}[12:00:30] [main/INFO]: all fine\n{}\n", kSessionMarker, c.line);
    const auto result = analyze_log_text(log);
    const DetectedProblem* p = find_problem(result, c.id_prefix);
    ASSERT_NE(p, nullptr) << c.line;
    EXPECT_EQ(p->id, std::string(c.id_prefix) + "3");
    EXPECT_EQ(p->category, c.category) << c.line;
    EXPECT_EQ(p->severity, c.severity) << c.line;
    EXPECT_EQ(p->line_number, 3u);
    EXPECT_EQ(p->log_line, c.line);
    EXPECT_FALSE(p->solutions.empty());
  }
}

TEST(AnalysisTest, OutOfMemoryOffersMoreMemory) {
  const auto result =
      analyze_log_text(std::string(kSessionMarker) + "java.lang.OutOfMemoryError: Java heap space\n");
  ASSERT_EQ(result.problems.size(), 1u);
  const auto& p = result.problems[0];
  EXPECT_EQ(p.title, "Нехватка оперативной памяти");
  ASSERT_TRUE(p.solutions[0].auto_fix);
  EXPECT_EQ(std::get<IncreaseRam>(*p.solutions[0].auto_fix).recommended_mb, 8192u);
  EXPECT_EQ(p.docs_links, std::vector<std::string>{"https://minecraft.wiki/w/Out_of_memory"});
  EXPECT_EQ(result.summary.critical_count, 1u);
  ASSERT_EQ(result.error_groups.size(), 1u);
  EXPECT_EQ(result.error_groups[0].id, "group_memoryissue");
}

TEST(AnalysisTest, OnlyTheLastSessionIsAnalysed) {
  std::string log = "[11:00:00] [main/INFO]: Setting user: Old\n";
  log += "java.lang.OutOfMemoryError: Java heap space\n";
  log += "[11:00:00] [main/INFO]: LOADING MINECRAFT 1.20.1\n";
  log += "short line\n";
  log += "[12:00:00] [main/ERROR]: java.lang.ClassCastException: a.B cannot be cast to c.D\n";
  log += "-Xmx2048M -XX:+UseConcMarkSweepGC\n";
  base::log::Capture capture;
  const auto result = analyze_log_text(log);
  EXPECT_EQ(result.summary.total_lines, 6u);
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].id, "class_cast_3");
  ASSERT_EQ(result.optimizations.size(), 2u);
  EXPECT_EQ(result.optimizations[0].title, "Увеличить выделенную память");
  EXPECT_EQ(result.optimizations[1].title, "Обновить JVM аргументы");
  const auto lines = capture.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
    return l.message == "📍 Found last session start at line 3 (analyzing 4 lines from current session only)";
  }));
}

TEST(AnalysisTest, EmptyTextGivesAnEmptyResult) {
  const auto result = analyze_log_text("");
  EXPECT_TRUE(result.problems.empty());
  EXPECT_TRUE(result.optimizations.empty());
  EXPECT_FALSE(result.crash_info);
  EXPECT_FALSE(result.performance);
  EXPECT_EQ(result.summary.total_lines, 0u);
}

TEST(AnalysisTest, LineFiltersAndFirstPatternWins) {
  std::atomic<std::size_t> counter{0};
  // No keyword: never looked at.
  EXPECT_FALSE(match_log_line(counter, 1, "[INFO] all is well"));
  // Noise beats a keyword.
  EXPECT_FALSE(match_log_line(counter, 1, "OutOfMemoryError loaded successfully"));
  // The generic memory pattern stands before the heap-space one.
  auto p = match_log_line(counter, 7, "java.lang.OutOfMemoryError: Java heap space");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, "oom_7");
  EXPECT_EQ(counter.load(), 1u);
  counter = kMaxMatchedProblems;
  EXPECT_FALSE(match_log_line(counter, 8, "java.lang.OutOfMemoryError"));
  EXPECT_TRUE(contains_ignore_ascii_case("OUTOFMEMORY", "outofmemory"));
  EXPECT_FALSE(contains_ignore_ascii_case("еrror", "error"));  // a Cyrillic first letter
}

TEST(AnalysisTest, JavaRuntimeHandlers) {
  const auto& registry = pattern_registry();
  auto run = [&](std::string_view line) -> std::optional<DetectedProblem> {
    for (const auto& p : java_runtime_patterns()) {
      if (auto groups = p.captures(line)) return p.handler(*groups, line, 120);
    }
    return std::nullopt;
  };
  EXPECT_EQ(registry.size(), 125u);
  auto array = run("java.lang.OutOfMemoryError: requested 1048576 bytes");
  ASSERT_TRUE(array);
  EXPECT_NE(array->description.find("(запрошено 1048576 байт)"), std::string::npos);
  auto npe = run("java.lang.NullPointerException at com.example.widgets.Gizmo.tick");
  ASSERT_TRUE(npe);
  EXPECT_EQ(npe->title, "NullPointerException в моде: widgets");
  EXPECT_EQ(npe->related_mods, std::vector<std::string>{"widgets"});
  auto state = run("java.lang.IllegalStateException: Not initialized yet");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->description,
            "Недопустимое состояние: : Not initialized yet. Обычно конфликт модов или баг.");
  auto verify = run("JAVA.LANG.VERIFYERROR: Bad type");
  ASSERT_TRUE(verify);
  EXPECT_NE(verify->description.find("'Bad'"), std::string::npos);
}

TEST(AnalysisTest, FinalisationAddsCauseCulpritAndRootCause) {
  std::vector<std::string> text(210, "[main/INFO]: nothing");
  text[9] = "Caused by: com.example.gizmo.GizmoJamException: stuck";
  text[10] = "\tat com.example.widgets.Gizmo.tick(Gizmo.java:42)";
  std::vector<std::string_view> lines(text.begin(), text.end());
  auto make = [](std::string id, std::string title, std::string description, Severity severity,
                 ProblemCategory category, std::optional<std::uint32_t> line) {
    DetectedProblem p;
    p.id = std::move(id);
    p.title = std::move(title);
    p.description = std::move(description);
    p.severity = severity;
    p.category = category;
    p.line_number = line;
    return p;
  };
  const auto near = make("a", "A problem", "Мод упал", Severity::Error, ProblemCategory::ModConflict, 12);
  const auto far = make("b", "Other problem", "B.", Severity::Error, ProblemCategory::JavaIssue, 200);
  const auto duplicate =
      make("c", "A problem", "", Severity::Error, ProblemCategory::ModConflict, std::nullopt);
  const auto idle_warning = make("w", "Idle", "", Severity::Warning, ProblemCategory::Unknown, std::nullopt);
  auto out = finalize_problems({near, far, duplicate, idle_warning}, lines);
  ASSERT_EQ(out.size(), 2u);
  // With related mods first.
  EXPECT_EQ(out[0].id, "a");
  EXPECT_EQ(out[0].description,
            "Мод упал. Причина: com.example.gizmo.GizmoJamException: stuck Виновник: widgets");
  EXPECT_EQ(out[0].related_mods, std::vector<std::string>{"widgets"});
  EXPECT_EQ(out[1].description, "B. Root cause: GizmoJamException");
  EXPECT_EQ(extract_exception_class("Caused by: java.lang.IllegalStateException: Not ready"),
            "java.lang.IllegalStateException");
  EXPECT_FALSE(extract_exception_class("Exception in thread"));
}

TEST(AnalysisTest, ModAttributionAndVersions) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> frames{
      {"com.example.widgets.Gizmo.tick", "widgets"},
      {"me.example.gizmo.Gizmo.tick", "example"},
      {"org.apache.logging.Log.info", std::nullopt},
      {"mekanism.common.Mekanism.init", "mekanism"},
      {"net.minecraftforge.registries.Registry.add", std::nullopt},
      {"com.example.api.Thing.run", std::nullopt},
      {"de.ab.Gizmo.run", std::nullopt},
      {"io.example.my-mod.X.y", std::nullopt},
      {"net.minecraft.carryon.CarryOn.init", std::nullopt},
      {"com.enderio.base.Foo.bar", "enderio"},
      {"com.enderiox.Foo.bar", "foo"},
      {"com.x.mojangcore.Y.z", std::nullopt},
      {"com.x.MINECRAFT2.Y.z", "minecraft2"},
      {"", std::nullopt},
  };
  for (const auto& [frame, id] : frames) EXPECT_EQ(mod_id_from_frame(frame), id) << frame;
  EXPECT_EQ(version_after_markers("fabricloader 0.15.11", {"fabricloader", "Fabric Loader"}), "0.15.11");
  EXPECT_EQ(version_after_markers("Forge: MinecraftForge 47.2.0", {"forge-", "MinecraftForge"}), "47.2.0");
  EXPECT_EQ(version_after_markers("forge-47.1.3-", {"forge-"}), "47.1.3");
  EXPECT_EQ(version_after_markers("x v1.2", {"x"}), std::nullopt);
  EXPECT_EQ(version_after_markers("x _1.2_", {"x"}), "1.2");
}

}  // namespace
}  // namespace corvane::logs
