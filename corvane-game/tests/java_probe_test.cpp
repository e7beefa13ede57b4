// SPDX-License-Identifier: MIT
// The "-version" probe against real processes: the machine's OpenJDK 17 and
// small scripts standing in for runtimes that print, hang or cannot start.
#include "corvane/game/java_probe.hpp"

#include <fmt/format.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::TempDir;
using testing::write_fake_java;
using testing::write_file;
using testing::write_script;

// Whether a process with that id exists (a child reaped by the launcher doesn't).
bool exists(pid_t pid) { return ::kill(pid, 0) == 0; }

// Waits for a file that a background process writes (its pid).
pid_t read_pid(const fs::path& file) {
  for (int i = 0; i < 500; ++i) {
    std::string text = testing::read_file(file);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

std::optional<fs::path> installed_java_17() {
  glob_t found{};
  std::optional<fs::path> out;
  if (::glob("/usr/lib/jvm/*17*/bin/java", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    out = fs::path(found.gl_pathv[0]);
  }
  ::globfree(&found);
  return out;
}

TEST(JavaVersionProbe, RealRuntimeAnswersItsVersionOnStandardError) {
  auto java = installed_java_17();
  if (!java) GTEST_SKIP() << "no OpenJDK 17 under /usr/lib/jvm";
  auto out = run_java_version_command(*java, Clock::now() + 30s);
  ASSERT_TRUE(out) << out.error().io.message;
  EXPECT_EQ(out->status.code, 0);
  EXPECT_EQ(out->stdout_bytes, "");
  EXPECT_NE(out->stderr_bytes.find("version \"17."), std::string::npos) << out->stderr_bytes;
}

TEST(JavaVersionProbe, RecordsWhatTheProgramPrintedWhateverItsExitCode) {
  TempDir dir;
  write_fake_java(dir / "banner" / "bin" / "java", "21.0.1", "openjdk");
  // A folder with spaces, and a program that shows exactly the arguments it got.
  write_script(dir / "my java" / "bin" / "java",
               "printf '%s|' \"$#\" \"$@\" >&2; printf 'garbage\\001'; exit 1");
  struct Case {
    fs::path java;
    int code;
    std::string stdout_bytes;
    std::string stderr_bytes;
  };
  for (const auto& c : {
           Case{dir / "banner" / "bin" / "java", 0, "",
                "openjdk version \"21.0.1\" 2024-01-16\nOpenJDK Runtime Environment (build 21.0.1)\n"},
           Case{dir / "my java" / "bin" / "java", 1, "garbage\001", "1|-version|"},
       }) {
    auto out = run_java_version_command(c.java, Clock::now() + 30s);
    ASSERT_TRUE(out) << c.java << ": " << out.error().io.message;
    EXPECT_EQ(out->status.code, c.code) << c.java;
    EXPECT_EQ(out->stdout_bytes, c.stdout_bytes) << c.java;
    EXPECT_EQ(out->stderr_bytes, c.stderr_bytes) << c.java;
  }
}

TEST(JavaVersionProbe, StartFailuresAreTheOsErrors) {
  TempDir dir;
  write_file(dir / "not-executable", "#!/bin/sh\n");
  // A bare name is the file in the working folder, never a runtime found in PATH.
  for (const auto& [path, kind] : {std::pair{dir / "not-executable", base::IoErrorKind::PermissionDenied},
                                   std::pair{dir / "missing", base::IoErrorKind::NotFound},
                                   std::pair{fs::path("java"), base::IoErrorKind::NotFound}}) {
    auto out = run_java_version_command(path, Clock::now() + 30s);
    ASSERT_FALSE(out) << path;
    EXPECT_FALSE(out.error().timed_out);
    EXPECT_EQ(out.error().io.kind, kind) << out.error().io.message;
  }
}

TEST(JavaVersionProbe, HangingRuntimeTimesOutAndIsLeftRunning) {
  TempDir dir;
  write_script(dir / "java", fmt::format("echo $$ > '{}'; exec sleep 30", (dir / "pid").string()));
  base::log::Capture capture;
  auto out = run_java_version_command(dir / "java", Clock::now() + 300ms);
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().timed_out);
  pid_t pid = read_pid(dir / "pid");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(exists(pid));
  EXPECT_TRUE(capture.lines().empty());
  ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace corvane::game
