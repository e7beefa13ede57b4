// SPDX-License-Identifier: MIT
// One running copy per user: the first start listens on a Unix socket, later
// starts hand it their arguments and working folder and end.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvane::platform {

// `$XDG_RUNTIME_DIR/<name>.sock`, or `<fallback_dir>/<name>.sock` without a
// usable runtime folder.
std::filesystem::path instance_socket_path(std::string_view name, const std::filesystem::path& fallback_dir);

class InstanceListener {
 public:
  // Receives a later start's arguments (program path first) and working
  // folder, and answers with a text for that start (empty for none).
  using Handler = std::function<std::string(std::vector<std::string> args, std::string cwd)>;
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  // Stops listening and removes the socket.
  void stop();

 private:
  friend struct InstanceClaim;
  InstanceListener(int fd, std::filesystem::path path, Handler handler);
  void run();

  int fd_;
  std::filesystem::path path_;
  Handler handler_;
  std::thread thread_;
};

struct InstanceClaim {
  // Set when this process is the running copy; empty when the arguments were
  // handed to one that already runs.
  std::unique_ptr<InstanceListener> listener;
  // What the running copy answered the hand-over with (empty for nothing).
  std::string reply;

  // Hands the arguments to a running copy, or becomes the running copy.
  static std::expected<InstanceClaim, std::string> claim(const std::filesystem::path& socket,
                                                         const std::vector<std::string>& args,
                                                         const std::string& cwd,
                                                         InstanceListener::Handler handler);
};

}  // namespace corvane::platform
