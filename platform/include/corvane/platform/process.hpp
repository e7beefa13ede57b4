// SPDX-License-Identifier: MIT
// Child processes: the launcher starts programs for its own purposes (a Java
// runtime asked for its version, an instance's launch hooks, the game itself)
// and reads what they print. Programs are started directly with posix_spawn,
// never through a shell unless the caller asks for the shell by name
// (`shell_command`). Each child leads a process group of its own, so that
// stopping it also stops whatever it started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::platform {

// Where one of the child's standard streams goes.
enum class Stdio {
  Inherit,  // the launcher's own stream
  Null,     // /dev/null
  Pipe,     // a pipe the launcher reads (output) or writes (input)
};

struct ProcessSpec {
  // A path (absolute, or relative to the launcher's working folder) is started
  // as it is; a bare name is looked up in PATH.
  std::filesystem::path program;
  // The arguments after the program's own name, each passed as one word.
  std::vector<std::string> args;
  // Empty: the launcher's working folder.
  std::filesystem::path working_dir;
  // Added to the launcher's own environment; a variable of the same name is replaced.
  std::map<std::string, std::string> env;
  Stdio stdin_mode = Stdio::Null;
  Stdio stdout_mode = Stdio::Inherit;
  Stdio stderr_mode = Stdio::Inherit;
};

// The system shell running one command line: `/bin/sh -c <command>`.
ProcessSpec shell_command(std::string command);

// How a process ended: by exit with a code, or by a signal.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;

  bool success() const { return code == 0; }
  // The exit code, or -1 for a process ended by a signal.
  int code_or_minus_one() const { return code.value_or(-1); }
};

// How the piped output streams are read while waiting.
struct OutputHandling {
  // When set, a stream is handed over line by line (without the line break;
  // a last line without one is handed over at the end) instead of captured.
  std::function<void(std::string_view line)> on_stdout_line;
  std::function<void(std::string_view line)> on_stderr_line;
  // At most this many bytes of each captured stream are kept: the latest ones,
  // since the end of what a failing program printed tells the most.
  std::size_t capture_limit = 4 * 1024 * 1024;
};

struct ProcessOutput {
  // None when the deadline passed before the process had ended and its piped
  // streams were read to their end.
  std::optional<ExitStatus> status;
  // What the piped streams printed (captured streams only).
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Writes all bytes to the write end of a pipe. A reader that has gone gives
// the EPIPE error, never the SIGPIPE signal.
std::expected<void, base::IoError> write_all_to_pipe(int fd, std::string_view bytes);

class Child {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the program. Fails with the OS's error when it can't be started
  // (missing, not executable, not a program the OS can run, bad working folder).
  static std::expected<Child, base::IoError> spawn(const ProcessSpec& spec);

  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  // A child that is still running is left to run; it is reaped later, when the
  // launcher next starts or waits for a process.
  ~Child();

  pid_t id() const;

  // Reads the piped output streams to their end and waits for the exit, until
  // the deadline (none: no limit). Once the process has finished, its outcome
  // counts even when the deadline has passed meanwhile. On a time-out the
  // process is left running and the output holds what was read so far.
  std::expected<ProcessOutput, base::IoError> wait_with_output(std::optional<Clock::time_point> deadline,
                                                               const OutputHandling& handling = {});

  // Writes to the child's piped standard input, then closes it when `close` is set.
  std::expected<void, base::IoError> write_stdin(std::string_view bytes, bool close);

  // Hands the write end of the piped standard input to the caller, who then
  // owns (and closes) it; -1 when there is none or it was handed over already.
  int take_stdin();

  // Ends the child's whole process group with SIGKILL, including programs it
  // left running in the background. Reaps the child unless another thread is
  // waiting for it (that wait then sees the exit); does nothing once the
  // child has been reaped and its piped output has ended.
  void kill();

 private:
  struct State;
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvane::platform
