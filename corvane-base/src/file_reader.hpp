// SPDX-License-Identifier: MIT
// Reading a whole file through one caller-owned buffer, with the OS error
// (and the path) as an Io error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>

#include "corvane/base/error.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::base::detail {

// Closes the descriptor on every way out.
class FileReader {
 public:
  explicit FileReader(const std::filesystem::path& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  Status open_status() const {
    if (fd_ < 0) return std::unexpected(LauncherError::from_errno(open_errno_, path_to_string_lossy(path_)));
    return {};
  }

  // Feeds the file to `sink` in pieces of the buffer's size; short reads are
  // passed on as they come.
  template <class Sink>
  Status stream(std::span<std::uint8_t> buffer, Sink&& sink) {
    if (auto ok = open_status(); !ok) return ok;
    for (;;) {
      ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(LauncherError::from_errno(errno, path_to_string_lossy(path_)));
      }
      if (n == 0) return {};
      sink(buffer.first(static_cast<std::size_t>(n)));
    }
  }

 private:
  const std::filesystem::path& path_;
  int fd_;
  int open_errno_ = fd_ < 0 ? errno : 0;
};

}  // namespace corvane::base::detail
