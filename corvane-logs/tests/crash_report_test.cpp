// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {
namespace {

constexpr std::string_view kReport = R"report(---- Minecraft Crash Report ----
// Who set us up the TNT?

Time: 2024-01-15 12:34:56
Description: Ticking entity

java.lang.NullPointerException: Cannot invoke "Object.toString()" because "x" is null
	at com.example.gizmo.GizmoEntity.tick(GizmoEntity.java:42) ~[gizmo-1.2.jar:?]
	at net.minecraft.world.level.Level.tickEntity(Level.java:10) ~[client-1.20.1.jar%23374!/:?]
	at me.jellysquid.mods.sodium.client.Render.run(Render.java:5) ~[sodium-0.5.3.jar:?]
	at java.lang.Thread.run(Thread.java:833) ~[?:?]

-- Affected level --
Details:
	Affected level: x
	Level name: World
	Dimension: minecraft:overworld

-- System Details --
Details:
	Minecraft Version: 1.20.1
	Minecraft Version ID: 1.20.1
	Operating System: Linux (amd64) version 6.1
	Java Version: 17.0.8, Eclipse Adoptium
	Memory: 1024 bytes (1 MiB) / 4096 MiB
	CPU: 8x Example CPU
	Graphics: Example GPU
	Fabric Mods:
	Mod List:
		gizmo@1.2
		sodium (0.5.3)
		mod.jar |Name |id |1.0 |DONE

		create@0.5
	Fabric Loader: fabricloader 0.15.11
)report";

TEST(CrashReportTest, ParsesTheParticularsAndTheCulprit) {
  const CrashInfo info = parse_crash_report(kReport);
  EXPECT_EQ(info.main_cause, "Ticking entity");
  EXPECT_EQ(info.crash_time, "2024-01-15 12:34:56");
  EXPECT_EQ(info.minecraft_version, "1.20.1");
  EXPECT_EQ(info.java_version, "17.0.8, Eclipse Adoptium");
  EXPECT_EQ(info.operating_system, "Linux (amd64) version 6.1");
  EXPECT_EQ(info.mod_loader, "fabric");
  EXPECT_EQ(info.loader_version, "0.15.11");
  ASSERT_EQ(info.loaded_mods.size(), 2u);
  EXPECT_EQ(info.loaded_mods[0].id, "gizmo");
  EXPECT_EQ(info.loaded_mods[1].version, "0.5.3");
  ASSERT_TRUE(info.affected_level);
  EXPECT_EQ(info.affected_level->name, "World");
  EXPECT_EQ(info.affected_level->dimension, "minecraft");  // the colon value stops at the second colon
  ASSERT_TRUE(info.system_info);
  EXPECT_EQ(info.system_info->cpu, "8x Example CPU");
  EXPECT_EQ(info.system_info->gpu, "Example GPU");
  EXPECT_EQ(info.stack_trace.size(), 4u);
  // gizmo: jar confirms it (150) and the mod list names it (+25) at frame 0.
  EXPECT_EQ(info.culprit_mod, "gizmo");
  EXPECT_EQ(
      info.recommendations,
      std::vector<std::string>{"Мод 'gizmo' вероятно вызвал краш - попробуйте обновить или удалить его"});
}

TEST(CrashReportTest, CulpritScores) {
  const std::vector<ModInfo> with_foo{{"Foo", "1.0", std::nullopt}};
  base::log::Capture capture;
  EXPECT_EQ(select_culprit_mod({}, with_foo), std::nullopt);
  EXPECT_TRUE(capture.lines().empty());
  // A library-looking id loses to an ordinary mod further down the trace.
  const std::vector<std::string> trace{
      "at com.example.corelibx.Thing.run(Thing.java:1)",
      "at com.example.foo.Bar.run(Bar.java:10) ~[foo-1.2.jar:?]",
      "at net.minecraft.Foo.run(Foo.java:1) ~[bar_mod-2.0.jar:?]",
      "at net.minecraft.Foo.run(Foo.java:1) ~[forge-1.20.1-47.2.0.jar:?]",
  };
  EXPECT_EQ(select_culprit_mod(trace, with_foo), "foo");
  EXPECT_TRUE(capture.contains(
      base::log::Level::Debug,
      R"x(🔍 Culprit candidates: ["foo(score=174)", "bar(score=88)", "corelibx(score=60)"])x"))
      << (capture.lines().empty() ? "" : capture.lines().back().message);
}

TEST(CrashReportTest, RecommendationsFollowTheCause) {
  const CrashInfo oom = parse_crash_report("Description: java.lang.OutOfMemoryError: Java heap space\n");
  ASSERT_EQ(oom.recommendations.size(), 2u);
  EXPECT_EQ(oom.recommendations[0], "Увеличьте выделенную память (RAM) в настройках JVM");
  const CrashInfo empty = parse_crash_report("");
  EXPECT_TRUE(empty.main_cause.empty());
  EXPECT_FALSE(empty.culprit_mod);
  EXPECT_FALSE(empty.system_info);
}

TEST(CrashReportTest, EmbeddedReportReachesTheResult) {
  const auto result =
      analyze_log_text(std::string("[12:00:00] [main/INFO]: Setting user: P\n") + std::string(kReport));
  ASSERT_TRUE(result.crash_info);
  EXPECT_EQ(result.crash_info->culprit_mod, "gizmo");
}

}  // namespace
}  // namespace corvane::logs
