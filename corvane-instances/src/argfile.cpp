// SPDX-License-Identifier: MIT
#include "corvane/instances/argfile.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::instances {

namespace log = base::log;

namespace {

constexpr std::string_view kTarget = "corvane_instances::execution";

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

void remove_file(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec)
    log::warn(kTarget, "Не удалось удалить файл аргументов запуска {}: {}", path.string(), ec.message());
}

// Waits until Java closes the file after reading it (or the limit passes) and removes it.
void remove_after_read(std::filesystem::path path, int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<char, 4096> buf{};
  for (bool read_done = false; !read_done;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buf.data() + at);
      read_done = read_done || (event->mask & (IN_CLOSE_NOWRITE | IN_IGNORED)) != 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(fd);
  remove_file(path);
}

}  // namespace

std::size_t estimate_command_line_length(const platform::ProcessSpec& command) {
  std::size_t n = char_count(command.program.string()) + 8;
  for (const auto& arg : command.args) n += char_count(arg) + 3;
  return n;
}

std::string launch_argfile_text(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) {
    if (arg.find_first_of(" \"") == std::string::npos) {
      text += arg;
    } else {
      text += '"';
      for (char c : arg) {
        if (c == '\\' || c == '"') text += '\\';
        text += c;
      }
      text += '"';
    }
    text += '\n';
  }
  return text;
}

bool is_stale_argfile_name(std::string_view name) {
  return name.size() >= 11 && name.starts_with("launch_args") && name.ends_with(".txt");
}

void remove_stale_argfiles(const std::filesystem::path& instance_dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(instance_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_stale_argfile_name(it->path().filename().string())) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

LaunchArgfile::LaunchArgfile(std::filesystem::path path, int watch_fd)
    : path_(std::move(path)), watch_fd_(watch_fd) {}

LaunchArgfile::LaunchArgfile(LaunchArgfile&& other) noexcept
    : path_(std::move(other.path_)),
      watch_fd_(std::exchange(other.watch_fd_, -1)),
      released_(std::exchange(other.released_, true)) {}

LaunchArgfile::~LaunchArgfile() {
  if (!released_) release(false);
}

base::Result<LaunchArgfile> LaunchArgfile::write(platform::ProcessSpec& command,
                                                 const std::filesystem::path& instance_dir) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto path = instance_dir / fmt::format("launch_args-{}.txt", millis);
  const std::string text = launch_argfile_text(command.args);
  // Created for the user alone: the arguments include the account's access token.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(base::LauncherError::from_errno(errno, path.string()));
  ::fchmod(fd, 0600);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      return std::unexpected(base::LauncherError::from_errno(err, path.string()));
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The watch is set before the spawn, so Java's read cannot slip past it.
  int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0 && ::inotify_add_watch(watch, path.c_str(), IN_CLOSE_NOWRITE) < 0) {
    ::close(watch);
    watch = -1;
  }
  log::info(kTarget, "Created argfile: {} ({} chars, ANSI codepage {})", fmt::format("{:?}", path.string()),
            char_count(text), "UTF-8");
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "@" + text.
  std::string argument = "@";
  argument += path.string();
  command.args = {std::move(argument)};
  command.working_dir = instance_dir;
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  return LaunchArgfile(std::move(path), watch);
}

void LaunchArgfile::release(bool spawned, std::chrono::milliseconds limit) {
  if (released_) return;
  released_ = true;
  const int fd = std::exchange(watch_fd_, -1);
  if (!spawned) {
    if (fd >= 0) ::close(fd);
    remove_file(path_);
    return;
  }
  if (fd < 0) {
    // Without a watch there is no telling when Java has read it: give it the whole limit.
    base::rt::run_after(limit, [path = path_] { remove_file(path); });
    return;
  }
  base::rt::blocking_pool().submit([path = path_, fd, limit] { remove_after_read(path, fd, limit); });
}

}  // namespace corvane::instances
