// SPDX-License-Identifier: MIT
// How the launcher reaches the process of a running dedicated server: the
// write end of its standard input, and what a command sent to it came to.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "corvane/base/codec/describe.hpp"

namespace corvane::server {

// The write end of a server process's standard input; closed when destroyed.
class ServerStdin {
 public:
  ServerStdin() = default;
  explicit ServerStdin(int fd) : fd_(fd) {}
  ServerStdin(ServerStdin&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ServerStdin& operator=(ServerStdin&& other) noexcept {
    if (this != &other) {
      close_fd();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ServerStdin(const ServerStdin&) = delete;
  ServerStdin& operator=(const ServerStdin&) = delete;
  ~ServerStdin() { close_fd(); }

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// How a command reached a dedicated server ("rcon" or "stdin").
struct CommandOutcome {
  std::string channel;
  std::optional<std::string> error;
  bool success = false;
  bool operator==(const CommandOutcome&) const = default;
};
CORVANE_RECORD(CommandOutcome, "CommandOutcome", field(&CommandOutcome::channel, "channel"),
               field(&CommandOutcome::error, "error"), field(&CommandOutcome::success, "success"))

}  // namespace corvane::server
