// SPDX-License-Identifier: MIT
#include "corvane/platform/process.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    auto pattern = (fs::temp_directory_path() / "corvane-process-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view text, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

// Whether the process is still running (a zombie no longer runs).
bool is_running(pid_t pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

ProcessOutput run(ProcessSpec spec, const OutputHandling& handling = {}) {
  if (spec.stdout_mode == Stdio::Inherit) spec.stdout_mode = Stdio::Pipe;
  if (spec.stderr_mode == Stdio::Inherit) spec.stderr_mode = Stdio::Pipe;
  auto child = Child::spawn(spec);
  EXPECT_TRUE(child.has_value()) << (child ? "" : child.error().message);
  if (!child) return {};
  auto out = child->wait_with_output(std::nullopt, handling);
  EXPECT_TRUE(out.has_value());
  return out ? *out : ProcessOutput{};
}

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  auto out = run(shell_command("printf out; printf err >&2; exit 3"));
  ASSERT_TRUE(out.status);
  EXPECT_EQ(out.status->code, 3);
  EXPECT_FALSE(out.status->signal);
  EXPECT_EQ(out.stdout_bytes, "out");
  EXPECT_EQ(out.stderr_bytes, "err");
}

TEST(Process, EachArgumentIsOneWordAndNothingIsSplitOrExpanded) {
  ProcessSpec spec;
  spec.program = "printf";  // looked up in PATH
  spec.args = {"[%s]\n", "a b", "", "$HOME", "*"};
  EXPECT_EQ(run(spec).stdout_bytes, "[a b]\n[]\n[$HOME]\n[*]\n");
}

TEST(Process, RunsInItsWorkingFolderWithTheExtraEnvironment) {
  TempDir dir;
  fs::create_directory(dir.path() / "with space");
  auto spec = shell_command("pwd; echo \"$CORVANE_EXTRA|$HOME\"; test -n \"$PATH\" && echo inherited");
  spec.working_dir = dir.path() / "with space";
  spec.env = {{"CORVANE_EXTRA", "x y"}, {"HOME", "/replaced"}};
  auto out = run(spec);
  EXPECT_EQ(out.stdout_bytes,
            fs::canonical(dir.path() / "with space").string() + "\nx y|/replaced\ninherited\n");
}

TEST(Process, RelativeProgramPathIsTakenFromTheLaunchersFolderNotTheChilds) {
  TempDir dir;
  fs::create_directory(dir.path() / "bin");
  fs::create_directory(dir.path() / "work");
  write_file(dir.path() / "bin" / "tool", "#!/bin/sh\necho tool\n", fs::perms::owner_all);
  auto cwd = fs::current_path();
  fs::current_path(dir.path());
  ProcessSpec spec;
  spec.program = "bin/tool";
  spec.working_dir = dir.path() / "work";
  auto out = run(spec);
  fs::current_path(cwd);
  EXPECT_EQ(out.stdout_bytes, "tool\n");
}

TEST(Process, LineHandlersGetEveryLineIncludingAnUnterminatedLast) {
  std::vector<std::string> out_lines;
  std::vector<std::string> err_lines;
  OutputHandling handling;
  handling.on_stdout_line = [&](std::string_view l) { out_lines.emplace_back(l); };
  handling.on_stderr_line = [&](std::string_view l) { err_lines.emplace_back(l); };
  auto out = run(shell_command("printf 'a\\r\\n\\nb\\nc'; printf 'e1\\ne2\\n' >&2"), handling);
  EXPECT_EQ(out_lines, (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(err_lines, (std::vector<std::string>{"e1", "e2"}));
  EXPECT_TRUE(out.stdout_bytes.empty());
}

TEST(Process, CaptureLimitKeepsTheLatestBytes) {
  OutputHandling handling;
  handling.capture_limit = 1000;
  // 200,000 bytes: more than a pipe holds, so the limit applies while reading.
  auto out =
      run(shell_command("i=0; while [ $i -lt 20000 ]; do printf '%09d\\n' $i; i=$((i+1)); done"), handling);
  ASSERT_EQ(out.stdout_bytes.size(), 1000u);
  EXPECT_TRUE(out.stdout_bytes.ends_with("000019999\n"));
  EXPECT_TRUE(out.stdout_bytes.starts_with("000019900\n"));
}

TEST(Process, StartFailuresAreTheOsErrors) {
  TempDir dir;
  write_file(dir.path() / "plain", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  write_file(dir.path() / "garbage", "\x01\x02 not a program", fs::perms::owner_all);
  fs::create_directory(dir.path() / "folder");
  struct Case {
    fs::path program;
    fs::path working_dir;
    base::IoErrorKind kind;
  };
  const std::vector<Case> cases{
      {dir.path() / "missing", {}, base::IoErrorKind::NotFound},
      {"corvane-no-such-program", {}, base::IoErrorKind::NotFound},
      {dir.path() / "plain", {}, base::IoErrorKind::PermissionDenied},
      {dir.path() / "folder", {}, base::IoErrorKind::PermissionDenied},
      {"/bin/true", dir.path() / "missing", base::IoErrorKind::NotFound},
  };
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.program = c.program;
    spec.working_dir = c.working_dir;
    auto child = Child::spawn(spec);
    ASSERT_FALSE(child.has_value()) << c.program;
    EXPECT_EQ(child.error().kind, c.kind) << c.program << ": " << child.error().message;
  }
  ProcessSpec garbage;
  garbage.program = dir.path() / "garbage";
  auto child = Child::spawn(garbage);
  ASSERT_FALSE(child.has_value());
  EXPECT_NE(child.error().message.find("Exec format error"), std::string::npos) << child.error().message;
}

// A shell starts a sleeper in the background and prints its pid; the shell
// either waits for it or ends at once, leaving the sleeper holding the pipe.
// Either way the deadline passes and kill() ends the sleeper too.
TEST(Process, DeadlineLeavesTheChildRunningAndKillEndsItsWholeGroup) {
  for (bool shell_waits : {true, false}) {
    auto spec = shell_command(shell_waits ? "sleep 30 & echo $!; wait" : "sleep 30 & echo $!");
    spec.stdout_mode = Stdio::Pipe;
    auto child = Child::spawn(spec);
    ASSERT_TRUE(child);
    std::string first_line;
    OutputHandling handling;
    handling.on_stdout_line = [&](std::string_view l) { first_line = l; };
    auto out = child->wait_with_output(Child::Clock::now() + 300ms, handling);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->status);
    ASSERT_FALSE(first_line.empty());
    pid_t sleeper = std::stoi(first_line);
    EXPECT_EQ(is_running(child->id()), shell_waits);
    EXPECT_TRUE(is_running(sleeper));

    child->kill();
    EXPECT_FALSE(is_running(child->id()));
    // The grandchild's end is delivered asynchronously; SIGKILL can't be caught.
    for (int i = 0; i < 500 && is_running(sleeper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(is_running(sleeper)) << shell_waits;
    // A later wait returns the outcome.
    auto after = child->wait_with_output(std::nullopt);
    ASSERT_TRUE(after && after->status);
    EXPECT_EQ(after->status->signal, shell_waits ? std::optional<int>(SIGKILL) : std::nullopt);
  }
}

TEST(Process, FinishedOutcomeCountsEvenWhenTheDeadlineHasPassed) {
  // Nearly a full pipe: the ended process's output takes more than one read.
  auto spec = shell_command("printf '%60000s' done");
  spec.stdout_mode = Stdio::Pipe;
  auto child = Child::spawn(spec);
  ASSERT_TRUE(child);
  // Let it end before the first look, with a deadline already in the past.
  for (int i = 0; i < 500 && is_running(child->id()); ++i) std::this_thread::sleep_for(10ms);
  auto out = child->wait_with_output(Child::Clock::now() - 1s);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->status);
  EXPECT_EQ(out->status->code, 0);
  EXPECT_EQ(out->stdout_bytes.size(), 60000u);
  EXPECT_TRUE(out->stdout_bytes.ends_with(" done"));
}

TEST(Process, ChildThatKeepsPrintingStillTimesOut) {
  auto spec = shell_command("exec yes");
  spec.stdout_mode = Stdio::Pipe;
  auto child = Child::spawn(spec);
  ASSERT_TRUE(child);
  OutputHandling handling;
  handling.capture_limit = 100;
  auto out = child->wait_with_output(Child::Clock::now() + 100ms, handling);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->status);
  child->kill();
}

TEST(Process, KillFromAnotherThreadEndsAWait) {
  auto child = Child::spawn(shell_command("exec sleep 30"));
  ASSERT_TRUE(child);
  std::optional<ProcessOutput> seen;
  std::thread waiter([&] {
    auto out = child->wait_with_output(std::nullopt);
    if (out) seen = *out;
  });
  child->kill();
  waiter.join();
  ASSERT_TRUE(seen && seen->status);
  EXPECT_EQ(seen->status->signal, SIGKILL);
  EXPECT_EQ(seen->status->code_or_minus_one(), -1);
}

TEST(Process, SignalDispositionsAreResetForTheChild) {
  // Ignored in the launcher, default again in the child: `kill -PIPE $$` ends it.
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  auto out = run(shell_command("kill -PIPE $$; echo survived"));
  ::signal(SIGPIPE, previous);
  ASSERT_TRUE(out.status);
  EXPECT_EQ(out.status->signal, SIGPIPE);
  EXPECT_EQ(out.stdout_bytes, "");
}

TEST(Process, StandardInputModes) {
  ProcessSpec null_input;
  null_input.program = "cat";
  EXPECT_EQ(run(null_input).stdout_bytes, "");

  ProcessSpec piped = null_input;
  piped.stdin_mode = Stdio::Pipe;
  piped.stdout_mode = Stdio::Pipe;
  auto child = Child::spawn(piped);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->write_stdin("hello\n", true));
  auto out = child->wait_with_output(std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "hello\n");

  // The input handed over belongs to the taker; the child keeps none.
  auto handed = Child::spawn(piped);
  ASSERT_TRUE(handed);
  const int input = handed->take_stdin();
  ASSERT_GE(input, 0);
  EXPECT_EQ(handed->take_stdin(), -1);
  EXPECT_FALSE(handed->write_stdin("lost\n", true));
  ASSERT_EQ(::write(input, "taken\n", 6), 6);
  ::close(input);
  auto taken = handed->wait_with_output(std::nullopt);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->stdout_bytes, "taken\n");

  // Writing to a child that has gone is an error, not the end of the launcher.
  auto gone_spec = shell_command("exec 0<&-; exit 0");
  gone_spec.stdin_mode = Stdio::Pipe;
  auto gone = Child::spawn(gone_spec);
  ASSERT_TRUE(gone);
  ASSERT_TRUE(gone->wait_with_output(std::nullopt));
  auto written = gone->write_stdin(std::string(1 << 16, 'x'), true);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, base::IoErrorKind::BrokenPipe);
}

TEST(Process, DroppedRunningChildIsReapedByALaterStart) {
  pid_t pid = 0;
  {
    auto child = Child::spawn(shell_command("sleep 0.2"));
    ASSERT_TRUE(child);
    pid = child->id();
  }
  for (int i = 0; i < 500 && is_running(pid); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(is_running(pid));
  EXPECT_TRUE(fs::exists(fmt::format("/proc/{}", pid)));  // a zombie until collected
  auto next = Child::spawn(shell_command("true"));
  ASSERT_TRUE(next);
  EXPECT_FALSE(fs::exists(fmt::format("/proc/{}", pid)));
  ASSERT_TRUE(next->wait_with_output(std::nullopt));
}

}  // namespace
}  // namespace corvane::platform
