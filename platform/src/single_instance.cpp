// SPDX-License-Identifier: MIT
#include "corvane/platform/single_instance.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace corvane::platform {
namespace {

// A second start's message is small; anything larger is not ours.
constexpr std::size_t kMaxMessage = 256 * 1024;
// A later start waits this long for the running copy's answer.
constexpr int kReplyWaitMs = 2000;

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

std::expected<sockaddr_un, std::string> address_of(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path)
    return std::unexpected(fmt::format("socket path too long: {}", text));
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Connects to a running copy; -1 with errno when none answers.
int connect_to(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The arguments and working folder of a hand-over message; none when it is not one.
std::optional<std::pair<std::vector<std::string>, std::string>> take_message(const std::string& message) {
  auto parsed = nlohmann::json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  auto args = parsed.find("args");
  auto cwd = parsed.find("cwd");
  if (args == parsed.end() || !args->is_array() || cwd == parsed.end() || !cwd->is_string())
    return std::nullopt;
  std::vector<std::string> list;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::nullopt;
    list.push_back(a.get<std::string>());
  }
  return std::pair{std::move(list), cwd->get<std::string>()};
}

// The running copy's answer, read until it closes or the wait is over.
std::string read_reply(int fd) {
  std::string reply;
  char buf[1024];
  while (reply.size() <= kMaxMessage) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kReplyWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  return reply;
}

}  // namespace

std::filesystem::path instance_socket_path(std::string_view name, const std::filesystem::path& fallback_dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime && std::filesystem::path(runtime).is_absolute() && std::filesystem::is_directory(runtime, ec)) {
    return std::filesystem::path(runtime) / fmt::format("{}.sock", name);
  }
  return fallback_dir / fmt::format("{}.sock", name);
}

InstanceListener::InstanceListener(int fd, std::filesystem::path path, Handler handler)
    : fd_(fd), path_(std::move(path)), handler_(std::move(handler)) {
  thread_ = std::thread([this] { run(); });
}

InstanceListener::~InstanceListener() { stop(); }

void InstanceListener::stop() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void InstanceListener::run() {
  while (true) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listening socket was shut down
    }
    // Only the same user's starts may hand over arguments.
    ucred peer{};
    socklen_t len = sizeof peer;
    const bool same_user =
        ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
    std::string message;
    char buf[4096];
    ssize_t n;
    while (same_user && message.size() <= kMaxMessage &&
           ((n = ::recv(client, buf, sizeof buf, 0)) > 0 || (n < 0 && errno == EINTR))) {
      if (n > 0) message.append(buf, static_cast<std::size_t>(n));
    }
    if (!same_user || message.size() > kMaxMessage) {
      ::close(client);
      continue;
    }
    // A start that ended without waiting for the answer just misses it.
    if (auto handed = take_message(message))
      send_all(client, handler_(std::move(handed->first), handed->second));
    ::close(client);
  }
}

std::expected<InstanceClaim, std::string> InstanceClaim::claim(const std::filesystem::path& socket,
                                                               const std::vector<std::string>& args,
                                                               const std::string& cwd,
                                                               InstanceListener::Handler handler) {
  auto addr = address_of(socket);
  if (!addr) return std::unexpected(addr.error());
  const std::string message = nlohmann::json{{"args", args}, {"cwd", cwd}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int fd = connect_to(*addr); fd >= 0) {
      // The end of the message is the end of our half of the connection.
      const bool sent = send_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0;
      const int err = errno;
      InstanceClaim handed;
      if (sent) handed.reply = read_reply(fd);
      ::close(fd);
      errno = err;
      if (!sent) return std::unexpected(errno_text("cannot hand the arguments to the running copy"));
      return handed;
    }
    // Nobody listens: a socket file left by a copy that ended is removed.
    if (errno == ECONNREFUSED) ::unlink(socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(errno_text("socket"));
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
    const int bind_errno = errno;
    if (bound == 0 && ::chmod(socket.c_str(), 0600) == 0 && ::listen(fd, 8) == 0) {
      InstanceClaim claim;
      claim.listener.reset(new InstanceListener(fd, socket, std::move(handler)));
      return claim;
    }
    ::close(fd);
    // Another start bound it first: hand over to that one.
    if (bind_errno != EADDRINUSE) {
      errno = bind_errno;
      return std::unexpected(errno_text(fmt::format("cannot listen on {}", socket.string())));
    }
  }
  return std::unexpected(fmt::format("cannot reach or replace the running copy at {}", socket.string()));
}

}  // namespace corvane::platform
