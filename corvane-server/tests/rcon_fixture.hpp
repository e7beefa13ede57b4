// SPDX-License-Identifier: MIT
// A small RCON server on 127.0.0.1 for the tests: it authenticates with one
// password and answers each command (the command packet and its end marker)
// with whatever bytes the test's responder gives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/server/rcon.hpp"

namespace corvane::server::testing {

class RconFixture {
 public:
  struct Answer {
    std::string bytes;
    bool close = false;  // end the connection after sending
  };
  using Responder =
      std::function<Answer(const std::string& command, std::int32_t command_id, std::int32_t end_id)>;

  // A reply in one packet followed by the end marker's answer.
  static Answer reply(const std::string& text, std::int32_t command_id, std::int32_t end_id) {
    return {encode_rcon_packet(command_id, 0, text) + encode_rcon_packet(end_id, 0, ""), false};
  }

  explicit RconFixture(std::string password) : password_(std::move(password)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    responder_ = [](const std::string& command, std::int32_t c, std::int32_t e) {
      return reply("echo " + command, c, e);
    };
    thread_ = std::thread([this] { serve(); });
  }
  ~RconFixture() {
    if (::write(stop_[1], "x", 1) < 0) std::abort();
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  RconFixture(const RconFixture&) = delete;
  RconFixture& operator=(const RconFixture&) = delete;

  std::uint16_t port() const { return port_; }
  void on_command(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  // Sent before the answer to an authentication request.
  void before_auth_answer(std::string bytes) {
    std::lock_guard lock(mutex_);
    auth_prelude_ = std::move(bytes);
  }
  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  // The request ids of every packet received, in order.
  std::vector<std::int32_t> request_ids() const {
    std::lock_guard lock(mutex_);
    return ids_;
  }
  int connections() const { return connections_.load(); }

 private:
  // Waits until the fd is readable; false when the fixture is stopping.
  bool wait_readable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
  }
  bool read_exact(int fd, char* out, std::size_t size) const {
    while (size > 0) {
      if (!wait_readable(fd)) return false;
      const auto n = ::read(fd, out, size);
      if (n <= 0) return false;
      out += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  std::optional<RconPacket> read_packet(int fd) {
    char header[4];
    if (!read_exact(fd, header, 4)) return std::nullopt;
    std::int32_t length = 0;
    std::memcpy(&length, header, 4);
    if (length < 10 || length > 1 << 20) return std::nullopt;
    std::string data(static_cast<std::size_t>(length), '\0');
    if (!read_exact(fd, data.data(), data.size())) return std::nullopt;
    RconPacket packet;
    std::memcpy(&packet.request_id, data.data(), 4);
    std::memcpy(&packet.type, data.data() + 4, 4);
    packet.body = data.substr(8, data.size() - 10);
    std::lock_guard lock(mutex_);
    ids_.push_back(packet.request_id);
    return packet;
  }
  static void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }
  void serve_connection(int fd) {
    while (auto packet = read_packet(fd)) {
      if (packet->type == kRconAuthPacket) {
        std::string prelude;
        {
          std::lock_guard lock(mutex_);
          prelude = auth_prelude_;
        }
        const bool ok = packet->body == password_;
        send_all(fd, prelude + encode_rcon_packet(ok ? packet->request_id : -1, 2, ""));
        continue;
      }
      auto end = read_packet(fd);
      if (!end) return;
      Responder responder;
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(packet->body);
        responder = responder_;
      }
      const Answer answer = responder(packet->body, packet->request_id, end->request_id);
      send_all(fd, answer.bytes);
      if (answer.close) return;
    }
  }
  void serve() {
    while (wait_readable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      serve_connection(fd);
      ::close(fd);
    }
  }

  std::string password_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  Responder responder_;
  std::string auth_prelude_;
  std::vector<std::string> commands_;
  std::vector<std::int32_t> ids_;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace corvane::server::testing
