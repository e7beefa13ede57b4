// SPDX-License-Identifier: MIT
#include "corvane/platform/open_path.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace corvane::platform {

using base::LauncherError;
using base::Status;

namespace {

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

base::Result<int> run_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(LauncherError::from_errno(EINVAL, "no program to run"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto args = c_argv(argv);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(LauncherError::from_errno(rc, argv[0]));
  const int status = wait_exit(pid);
  if (status < 0) return std::unexpected(LauncherError::from_errno(errno, argv[0]));
  return status;
}

Status start_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(LauncherError::from_errno(EINVAL, "no program to start"));
  // A short-lived middle process starts the program and exits at once, so the
  // program is adopted by init: nothing of ours has to wait for it however
  // long it runs. A close-on-exec pipe carries the errno of a failed start.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(LauncherError::from_errno(errno, argv[0]));
  auto args = c_argv(argv);
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::unexpected(LauncherError::from_errno(err, argv[0]));
  }
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) {
      ::execvp(args[0], args.data());
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    if (program < 0) {
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  wait_exit(middle);
  int err = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err))
    return std::unexpected(LauncherError::from_errno(err, argv[0]));
  return {};
}

Status open_path(const std::filesystem::path& path) { return start_detached({"xdg-open", path.string()}); }

Status reveal_path(const std::filesystem::path& path) {
  // The freedesktop file-manager interface selects the item; its reply is
  // awaited so that a desktop without such a service falls back to the folder.
  const auto status =
      run_and_wait({"dbus-send", "--session", "--print-reply", "--reply-timeout=3000",
                    "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                    "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(path), "string:"});
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
  const auto parent = path.has_parent_path() ? path.parent_path() : path;
  return open_path(parent);
}

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  std::string out = "file://";
  for (const char c : absolute.native()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/';
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace corvane::platform
