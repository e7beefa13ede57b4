// SPDX-License-Identifier: MIT
// The launch hook runner against real processes.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/instances/hooks.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace testing = ::corvane::testing;
using testing::TempDir;

// Whether a process with that id exists (a child reaped by the launcher doesn't).
bool exists(pid_t pid) { return ::kill(pid, 0) == 0; }

HookContext context_in(const fs::path& dir) {
  return HookContext{"inst-1", "Моя сборка", dir, std::nullopt, {}};
}

TEST(LaunchHooks, EnvironmentDescribesTheInstance) {
  HookContext ctx{"id-1",
                  "Name",
                  "/data/instances/x",
                  fs::path("/jvm/bin/java"),
                  {{"EXTRA", "1"}, {"INST_NAME", "overridden"}}};
  EXPECT_EQ(build_hook_env(ctx), (std::map<std::string, std::string>{{"EXTRA", "1"},
                                                                     {"INST_DIR", "/data/instances/x"},
                                                                     {"INST_ID", "id-1"},
                                                                     {"INST_JAVA", "/jvm/bin/java"},
                                                                     {"INST_MC_DIR", "/data/instances/x"},
                                                                     {"INST_NAME", "overridden"}}));
  ctx.java_path.reset();
  EXPECT_FALSE(build_hook_env(ctx).contains("INST_JAVA"));
}

TEST(LaunchHooks, OutputTail) {
  const std::string long_text = std::string(3000, 'a') + std::string(2000, 'b');
  const std::string cyrillic = std::string(10, 'x') + [] {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += "ж";
    return s;
  }();
  struct Case {
    std::string err, out, expected;
  };
  const std::vector<Case> cases{
      {"", "", ""},
      {" \n\t", "  ", ""},
      {"  boom\n", "ignored", ":\nboom"},
      {"\n", " from stdout \n", ":\nfrom stdout"},
      {long_text, "", ":\n" + std::string(2000, 'b')},
      {cyrillic, "", ":\n" + cyrillic.substr(10)},
      {"bad \xff byte", "", ":\nbad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(hook_output_tail(c.err, c.out), c.expected) << c.err;
}

TEST(LaunchHooks, BlankCommandRunsNothingAndLogsNothing) {
  TempDir dir;
  base::log::Capture capture;
  EXPECT_TRUE(run_launch_hook(HookKind::PreLaunch, " \t\n\u3000", context_in(dir.path())));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(LaunchHooks, RunsInTheInstanceFolderWithItsVariables) {
  TempDir dir;
  base::log::Capture capture;
  auto ctx = context_in(dir.path());
  ctx.env = {{"GREETING", "hi"}};
  auto result = run_launch_hook(HookKind::PreLaunch,
                                "  printf '%s|%s|%s' \"$INST_NAME\" \"$GREETING\" \"$(pwd)\" > out.txt; "
                                "echo noise >&2  ",
                                ctx);
  ASSERT_TRUE(result) << result.error().display();
  EXPECT_EQ(testing::read_file(dir.path() / "out.txt"),
            "Моя сборка|hi|" + fs::canonical(dir.path()).string());
  auto lines = capture.lines("corvane_instances::hooks");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message,
            "Выполняется pre-launch хук: printf '%s|%s|%s' \"$INST_NAME\" \"$GREETING\" \"$(pwd)\" > "
            "out.txt; echo noise >&2");
  EXPECT_EQ(lines[1].message, "pre-launch хук завершён успешно");
}

TEST(LaunchHooks, FailuresCarryTheExitCodeAndTheOutputTail) {
  TempDir dir;
  struct Case {
    HookKind kind;
    std::string command;
    std::string expected;
  };
  const std::vector<Case> cases{
      {HookKind::PostExit, "echo boom >&2; exit 1", "post-exit хук завершился с кодом 1:\nboom"},
      {HookKind::PreLaunch, "exit 1", "pre-launch хук завершился с кодом 1"},
      {HookKind::PreLaunch, "echo only-stdout; exit 3", "pre-launch хук завершился с кодом 3:\nonly-stdout"},
      {HookKind::PreLaunch, "corvane-misspelt-program",
       "pre-launch хук завершился с кодом 127:\n/bin/sh: 1: corvane-misspelt-program: not found"},
      {HookKind::PreLaunch, "kill -KILL $$", "pre-launch хук завершился с кодом -1"},
      {HookKind::PreLaunch, "printf 'x%.0s' $(seq 3000) >&2; printf 'y%.0s' $(seq 2000) >&2; exit 2",
       "pre-launch хук завершился с кодом 2:\n" + std::string(2000, 'y')},
  };
  for (const auto& c : cases) {
    auto result = run_launch_hook(c.kind, c.command, context_in(dir.path()));
    ASSERT_FALSE(result) << c.command;
    EXPECT_EQ(result.error().kind, base::ErrorKind::InvalidConfig);
    EXPECT_EQ(result.error().text, c.expected) << c.command;
  }
}

TEST(LaunchHooks, MissingInstanceFolderIsAStartFailure) {
  TempDir dir;
  auto result = run_launch_hook(HookKind::PreLaunch, "true", context_in(dir.path() / "gone"));
  ASSERT_FALSE(result);
  EXPECT_TRUE(
      result.error().text.starts_with("Не удалось запустить pre-launch хук: No such file or directory"))
      << result.error().text;
}

TEST(LaunchHooks, TimeOutStopsTheHook) {
  TempDir dir;
  const fs::path pids = dir.path() / "pids";
  auto result = run_launch_hook(HookKind::PostExit, fmt::format("echo $$ > '{}'; sleep 30", pids.string()),
                                context_in(dir.path()), 1s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "post-exit хук не завершился за 1 с и был прерван");
  // The shell itself is stopped and collected; that the programs it started
  // go with it is the process facility's own test.
  pid_t shell = std::stoi(testing::read_file(pids));
  ASSERT_GT(shell, 0);
  EXPECT_FALSE(exists(shell));
}

}  // namespace
}  // namespace corvane::instances
