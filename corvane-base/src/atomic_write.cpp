// SPDX-License-Identifier: MIT
#include "corvane/base/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "path_parts.hpp"

namespace corvane::base {

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

LauncherError os_error(int err, const fs::path& path) {
  return LauncherError::from_errno(err, path_to_string_lossy(path));
}

// Writes, syncs and closes; the descriptor is closed on every path.
Status write_sync_close(int fd, const fs::path& tmp, std::span<const std::uint8_t> content) {
  auto fail = [&](LauncherError e) {
    ::close(fd);
    return Status(std::unexpected(std::move(e)));
  };
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno, tmp));
    }
    if (n == 0) return fail(LauncherError::io_error(IoErrorKind::WriteZero, "failed to write whole buffer"));
    content = content.subspan(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return fail(os_error(errno, tmp));
  if (::close(fd) != 0) return std::unexpected(os_error(errno, tmp));
  return {};
}

}  // namespace

fs::path temp_path_for(const fs::path& target) {
  auto parts = detail::split_last_component(target);
  std::string name = parts.name ? to_utf8_lossy(*parts.name) : std::string("file");
  auto n = g_temp_counter.fetch_add(1, std::memory_order_seq_cst);
  auto file = fmt::format(".{}.{}.{}.tmp", name, ::getpid(), n);
  if (parts.name) return *parts.parent / file;
  return target / file;
}

Status write_file_atomic_sync(const fs::path& target, std::span<const std::uint8_t> content) {
  fs::path tmp = temp_path_for(target);
  Status result;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    result = std::unexpected(os_error(errno, tmp));
  } else {
    result = write_sync_close(fd, tmp, content);
    if (result && ::rename(tmp.c_str(), target.c_str()) != 0)
      result = std::unexpected(os_error(errno, target));
  }
  // Best effort: the temporary file may not exist, and a failed delete changes nothing.
  if (!result) ::unlink(tmp.c_str());
  return result;
}

Status write_file_atomic_sync(const fs::path& target, std::string_view content) {
  return write_file_atomic_sync(
      target, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

Status write_file_atomic(const fs::path& target, std::span<const std::uint8_t> content) {
  auto result = rt::run_blocking([&] { return write_file_atomic_sync(target, content); });
  // The steps report their own Io errors; a Join error means the job itself died.
  if (!result && result.error().kind == ErrorKind::Join) {
    return std::unexpected(LauncherError::io_error(IoErrorKind::Other, "background task failed"));
  }
  return result;
}

Status write_file_atomic(const fs::path& target, std::string_view content) {
  return write_file_atomic(target,
                           std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

}  // namespace corvane::base
