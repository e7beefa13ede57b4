// SPDX-License-Identifier: MIT
// A child process that does nothing until it is killed, for tests that need a
// live process id of their own.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

class Sleeper {
 public:
  Sleeper() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~Sleeper() { end(); }
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  pid_t pid() const { return pid_; }
  // Kills and reaps it, so its id names no process any more.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace corvane::testing
