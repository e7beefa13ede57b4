// SPDX-License-Identifier: MIT
#include "corvane/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace corvane::platform {

namespace {

base::IoError io_error(int err, std::string_view context) {
  return base::LauncherError::from_errno(err, context).io;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

ExitStatus exit_status_of(int wait_status) {
  ExitStatus s;
  if (WIFEXITED(wait_status)) s.code = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) s.signal = WTERMSIG(wait_status);
  return s;
}

// Children dropped while still running. Nothing waits for them on a thread of
// its own; each later start or wait collects those that have ended, so they
// don't stay behind as zombies for long.
struct Orphans {
  std::mutex mutex;
  std::vector<pid_t> pids;
};

Orphans& orphans() {
  static Orphans o;
  return o;
}

void reap_orphans() {
  auto& o = orphans();
  std::lock_guard lock(o.mutex);
  std::erase_if(o.pids, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// The launcher's environment with the spec's variables added or replaced.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    auto name = entry.substr(0, entry.find('='));
    if (!extra.contains(std::string(name))) out.emplace_back(entry);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

// Owns a posix_spawn file-actions or attribute object for one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Both ends of the pipes made for one start; the child's ends are closed in
// the parent once the child has them.
struct Pipes {
  std::array<int, 3> parent{-1, -1, -1};
  std::array<int, 3> child{-1, -1, -1};
  ~Pipes() {
    for (int& fd : parent) close_fd(fd);
    for (int& fd : child) close_fd(fd);
  }
};

}  // namespace

ProcessSpec shell_command(std::string command) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::move(command)};
  return spec;
}

struct Child::State {
  pid_t pid = -1;
  int pidfd = -1;
  int stdin_fd = -1;
  std::array<int, 2> output_fds{-1, -1};  // stdout, stderr
  std::mutex mutex;
  bool reaped = false;
  // Piped output streams not yet at their end: while one is open, something
  // of the child's group may still be running after the child itself ended.
  int open_outputs = 0;
  bool waiting = false;
  std::optional<ExitStatus> status;
  std::array<std::string, 2> buffers;  // captured bytes, or the unfinished line

  ~State() {
    close_fd(stdin_fd);
    for (int& fd : output_fds) close_fd(fd);
    close_fd(pidfd);
    if (pid > 0 && !reaped) {
      auto& o = orphans();
      std::lock_guard lock(o.mutex);
      o.pids.push_back(pid);
    }
  }

  // Collects the exit once the pidfd says the process has ended; the errno
  // when the exit can't be collected.
  int reap_if_exited() {
    std::lock_guard lock(mutex);
    if (reaped) return 0;
    int wait_status = 0;
    pid_t r = ::waitpid(pid, &wait_status, WNOHANG);
    if (r < 0) return errno;
    if (r == pid) {
      reaped = true;
      status = exit_status_of(wait_status);
    }
    return 0;
  }
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

pid_t Child::id() const { return state_->pid; }

std::expected<Child, base::IoError> Child::spawn(const ProcessSpec& spec) {
  reap_orphans();
  std::filesystem::path program = spec.program;
  const bool search_path = program.native().find('/') == std::string::npos;
  // The working folder is entered before the program is looked up, so a
  // relative program path must be made absolute against ours first.
  if (!search_path && program.is_relative() && !spec.working_dir.empty()) {
    std::error_code ec;
    program = std::filesystem::absolute(program, ec);
    if (ec) return std::unexpected(base::LauncherError::from_error_code(ec, spec.program.string()).io);
  }

  SpawnSetup setup;
  Pipes pipes;
  const std::array<Stdio, 3> modes{spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
  for (int fd = 0; fd < 3; ++fd) {
    if (modes[fd] == Stdio::Inherit) continue;
    if (modes[fd] == Stdio::Null) {
      posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
      continue;
    }
    // Close-on-exec on both ends: dup2 gives the child its copy without the
    // flag, and no other child started meanwhile inherits either end.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(io_error(errno, "pipe"));
    pipes.parent[fd] = fd == 0 ? ends[1] : ends[0];
    pipes.child[fd] = fd == 0 ? ends[0] : ends[1];
    posix_spawn_file_actions_adddup2(&setup.actions, pipes.child[fd], fd);
  }
  if (!spec.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, spec.working_dir.c_str());
  }
  // A group of its own, so a time-out or a stop reaches the programs the
  // child starts; signal state as a fresh program expects it, whatever the
  // launcher blocks or ignores (SIGPIPE in particular).
  sigset_t empty;
  sigset_t all;
  sigemptyset(&empty);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setsigmask(&setup.attr, &empty);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text;
  argv_text.push_back(spec.program.string());
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = environment_with(spec.env);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = search_path
               ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
               : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(io_error(rc, spec.program.string()));

  auto state = std::make_unique<State>();
  state->pid = pid;
  for (int& fd : pipes.child) close_fd(fd);
  // Through syscall(): Debian 12's <sys/pidfd.h> declares it without C linkage.
  state->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (state->pidfd < 0) {
    int err = errno;
    Child child(std::move(state));
    child.kill();
    return std::unexpected(io_error(err, "pidfd_open"));
  }
  state->stdin_fd = std::exchange(pipes.parent[0], -1);
  state->output_fds = {std::exchange(pipes.parent[1], -1), std::exchange(pipes.parent[2], -1)};
  state->open_outputs = static_cast<int>(
      std::count_if(state->output_fds.begin(), state->output_fds.end(), [](int fd) { return fd >= 0; }));
  return Child(std::move(state));
}

std::expected<ProcessOutput, base::IoError> Child::wait_with_output(std::optional<Clock::time_point> deadline,
                                                                    const OutputHandling& handling) {
  reap_orphans();
  State& s = *state_;
  const std::array<const std::function<void(std::string_view)>*, 2> line_handlers{&handling.on_stdout_line,
                                                                                  &handling.on_stderr_line};
  {
    std::lock_guard lock(s.mutex);
    s.waiting = true;
  }
  struct ClearWaiting {
    State& s;
    ~ClearWaiting() {
      std::lock_guard lock(s.mutex);
      s.waiting = false;
    }
  } clear_waiting{s};

  // Hands complete lines to the stream's handler, or trims the capture.
  auto consume = [&](int stream, bool at_end) {
    std::string& buf = s.buffers[stream];
    const auto& handler = *line_handlers[stream];
    if (handler) {
      std::size_t start = 0;
      for (std::size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string_view line(buf.data() + start, nl - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        handler(line);
      }
      buf.erase(0, start);
      if (at_end && !buf.empty()) {
        handler(buf);
        buf.clear();
      }
    } else if (buf.size() > 2 * handling.capture_limit || (at_end && buf.size() > handling.capture_limit)) {
      buf.erase(0, buf.size() - handling.capture_limit);
    }
  };

  auto exited = [&] {
    std::lock_guard lock(s.mutex);
    return s.reaped;
  };
  auto finished = [&] { return exited() && s.output_fds[0] < 0 && s.output_fds[1] < 0; };
  std::array<char, 65536> chunk;
  for (;;) {
    if (finished()) break;

    std::array<pollfd, 3> fds{};
    std::array<int, 3> which{};
    nfds_t n = 0;
    for (int stream = 0; stream < 2; ++stream) {
      if (s.output_fds[stream] < 0) continue;
      fds[n] = {s.output_fds[stream], POLLIN, 0};
      which[n++] = stream;
    }
    if (!exited()) {
      fds[n] = {s.pidfd, POLLIN, 0};
      which[n++] = 2;
    }
    // Past the deadline the process is only looked at, without waiting: what
    // has already ended counts, and a child that keeps printing can't hold
    // the call beyond it.
    const bool late = deadline && Clock::now() >= *deadline;
    int timeout_ms = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    int ready = ::poll(fds.data(), n, late ? 0 : timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno, "poll"));
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (which[i] == 2) {
        if (int err = s.reap_if_exited(); err != 0 && err != EINTR) {
          return std::unexpected(io_error(err, "waitpid"));
        }
        continue;
      }
      int stream = which[i];
      ssize_t got = ::read(s.output_fds[stream], chunk.data(), chunk.size());
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(io_error(errno, stream == 0 ? "stdout" : "stderr"));
      }
      if (got == 0) {
        close_fd(s.output_fds[stream]);
        {
          std::lock_guard lock(s.mutex);
          --s.open_outputs;
        }
        consume(stream, true);
        continue;
      }
      s.buffers[stream].append(chunk.data(), static_cast<std::size_t>(got));
      consume(stream, false);
    }
    // An ended process's remaining output is still drained; a running one,
    // or pipes that stay open and silent, mean the time-out.
    if (late && !finished() && (!exited() || ready == 0)) {
      ProcessOutput partial;
      if (!*line_handlers[0]) partial.stdout_bytes = std::move(s.buffers[0]);
      if (!*line_handlers[1]) partial.stderr_bytes = std::move(s.buffers[1]);
      s.buffers = {};
      return partial;
    }
  }
  ProcessOutput out;
  {
    std::lock_guard lock(s.mutex);
    out.status = s.status;
  }
  if (!*line_handlers[0]) out.stdout_bytes = std::move(s.buffers[0]);
  if (!*line_handlers[1]) out.stderr_bytes = std::move(s.buffers[1]);
  s.buffers = {};
  return out;
}

int Child::take_stdin() { return std::exchange(state_->stdin_fd, -1); }

std::expected<void, base::IoError> write_all_to_pipe(int fd, std::string_view bytes) {
  // A reader that has gone must give this call EPIPE, not end the launcher
  // with SIGPIPE: the signal is held back for this thread while it writes,
  // and one it raised is taken out before the mask is restored.
  sigset_t pipe_only;
  sigset_t previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  int err = 0;
  while (!bytes.empty()) {
    ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  if (err == EPIPE && !sigismember(&previous, SIGPIPE)) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (err != 0) return std::unexpected(io_error(err, "stdin"));
  return {};
}

std::expected<void, base::IoError> Child::write_stdin(std::string_view bytes, bool close) {
  State& s = *state_;
  if (s.stdin_fd < 0) return std::unexpected(io_error(EBADF, "stdin"));
  if (auto written = write_all_to_pipe(s.stdin_fd, bytes); !written) return written;
  if (close) close_fd(s.stdin_fd);
  return {};
}

void Child::kill() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  // The child leads its group, so this also reaches what it started, even
  // after the child itself has ended (a background program that still holds
  // the output pipes). Once the child is reaped and its pipes are closed the
  // group is left alone: its number may belong to someone else by then.
  if (s.reaped && s.open_outputs == 0) return;
  ::kill(-s.pid, SIGKILL);
  if (s.reaped || s.waiting) return;
  int wait_status = 0;
  pid_t r;
  do {
    r = ::waitpid(s.pid, &wait_status, 0);
  } while (r < 0 && errno == EINTR);
  s.reaped = true;
  if (r == s.pid) s.status = exit_status_of(wait_status);
}

}  // namespace corvane::platform
