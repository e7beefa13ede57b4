// SPDX-License-Identifier: MIT
#include "java_probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace corvane::game {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

std::string os_error(std::string_view what, int err) {
  return std::string(what) + ": " + std::strerror(err) + " (os error " + std::to_string(err) + ")";
}

// Children left behind by a time-out, reaped without waiting whenever a
// probe runs, so that none stays a zombie for long.
std::mutex orphans_lock;
std::vector<pid_t> orphans;

void reap_orphans() {
  std::lock_guard lock(orphans_lock);
  std::erase_if(orphans, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void leave_running(pid_t pid) {
  std::lock_guard lock(orphans_lock);
  orphans.push_back(pid);
}

struct Pipe {
  Fd read;
  Fd write;
};

std::expected<Pipe, std::string> make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(os_error("pipe", errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

}  // namespace

std::expected<JavaProbeOutput, JavaProbeFailure> run_java_version_command(
    const std::filesystem::path& java_path, std::chrono::steady_clock::time_point deadline) {
  reap_orphans();
  auto out_pipe = make_pipe();
  if (!out_pipe) return std::unexpected(JavaProbeFailure{false, out_pipe.error()});
  auto err_pipe = make_pipe();
  if (!err_pipe) return std::unexpected(JavaProbeFailure{false, err_pipe.error()});

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out_pipe->write.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, err_pipe->write.get(), STDERR_FILENO);
  const std::string program = java_path.string();
  std::string argument = "-version";
  std::array<char*, 3> argv{const_cast<char*>(program.c_str()), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  out_pipe->write.reset();
  err_pipe->write.reset();
  if (spawned != 0) return std::unexpected(JavaProbeFailure{false, os_error(program, spawned)});

  // The exit is watched through a process descriptor so that a child which
  // closes its streams and then hangs still meets the deadline.
  Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  JavaProbeOutput output;
  std::array<Fd*, 2> streams{&out_pipe->read, &err_pipe->read};
  std::array<std::string*, 2> sinks{&output.standard_output, &output.standard_error};
  std::array<char, 4096> buffer{};
  bool exited = exit_fd.get() < 0;  // without a descriptor the exit is awaited below
  while (streams[0]->get() >= 0 || streams[1]->get() >= 0 || !exited) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      leave_running(pid);
      return std::unexpected(JavaProbeFailure{true, {}});
    }
    std::array<pollfd, 3> polled{};
    polled[0] = pollfd{streams[0]->get(), POLLIN, 0};
    polled[1] = pollfd{streams[1]->get(), POLLIN, 0};
    polled[2] = pollfd{exited ? -1 : exit_fd.get(), POLLIN, 0};
    const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(left.count()) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      leave_running(pid);
      return std::unexpected(JavaProbeFailure{false, os_error("poll", err)});
    }
    if (polled[2].fd >= 0 && polled[2].revents != 0) exited = true;
    for (std::size_t i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        streams[i]->reset();
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(JavaProbeFailure{false, os_error("waitpid", errno)});
  }
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return output;
}

}  // namespace corvane::game
