// SPDX-License-Identifier: MIT
#include "support/bridge_client.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_response(int fd, std::string& buffer) {
  buffer.clear();
  char chunk[4096];
  std::size_t need = std::string::npos;
  while (buffer.size() < need) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (need == std::string::npos) {
      const std::size_t head_end = buffer.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      if (!buffer.starts_with("HTTP/1.1 200 ")) return false;
      const std::size_t at = buffer.find("Content-Length: ");
      if (at == std::string::npos || at > head_end) return false;
      need = head_end + 4 + std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
    }
  }
  return true;
}

std::string request_head(std::uint16_t port, std::string_view token) {
  return fmt::format("Host: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n", port, token);
}

StreamReaders::StreamReaders(std::uint16_t port, const std::string& head, int count, int threads,
                             std::string_view event)
    : marker_(fmt::format("event: {}\n", event)),
      seen_(new std::atomic<std::uint64_t>[count]),
      open_(new std::atomic<bool>[count]) {
  for (int i = 0; i < count; ++i) {
    const int fd = connect_to(port);
    seen_[i] = 0;
    open_[i] = fd >= 0 && send_all(fd, "GET /events HTTP/1.1\r\n" + head + "\r\n");
    fds_.push_back(fd);
  }
  for (int r = 0; r < threads; ++r) readers_.emplace_back([this, r, threads] { read(r, threads); });
}

StreamReaders::~StreamReaders() { close(); }

void StreamReaders::read(int first, int step) {
  std::vector<pollfd> polled;
  std::vector<int> index;
  for (int i = first; i < static_cast<int>(fds_.size()); i += step) {
    if (!open_[i]) continue;
    polled.push_back({fds_[i], POLLIN, 0});
    index.push_back(i);
  }
  std::vector<std::string> tails(polled.size());
  std::vector<char> buffer(1 << 16);
  bool any_open = !polled.empty();
  while (any_open) {
    if (::poll(polled.data(), polled.size(), 100) < 0) break;
    any_open = false;
    for (std::size_t k = 0; k < polled.size(); ++k) {
      if (polled[k].fd < 0) continue;
      any_open = true;
      if (!(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(polled[k].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          open_[index[k]] = false;
          polled[k].fd = -1;
        }
        continue;
      }
      // Counts the events by their name lines, across reads.
      std::string& text = tails[k];
      text.append(buffer.data(), static_cast<std::size_t>(n));
      std::uint64_t found = 0;
      for (std::size_t at = 0; (at = text.find(marker_, at)) != std::string::npos; at += marker_.size())
        ++found;
      seen_[index[k]] += found;
      const std::size_t keep = marker_.size() - 1;
      text.erase(0, text.size() > keep ? text.size() - keep : 0);
    }
  }
}

std::uint64_t StreamReaders::least_seen() const {
  std::uint64_t least = UINT64_MAX;
  for (std::size_t i = 0; i < fds_.size(); ++i) least = std::min<std::uint64_t>(least, seen_[i]);
  return fds_.empty() ? 0 : least;
}

int StreamReaders::open_count() const {
  int n = 0;
  for (std::size_t i = 0; i < fds_.size(); ++i) n += open_[i] ? 1 : 0;
  return n;
}

void StreamReaders::close() {
  // A shut socket reads as ended, which lets its reader go.
  for (int fd : fds_) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : readers_) t.join();
  readers_.clear();
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
  fds_.clear();
}

Callers::Callers(std::uint16_t port, std::string request, int count) : latencies_(count) {
  for (int c = 0; c < count; ++c) {
    threads_.emplace_back([this, port, request, c] {
      const int fd = connect_to(port);
      std::string response;
      while (running_) {
        const auto begin = Clock::now();
        if (fd < 0 || !send_all(fd, request) || !read_response(fd, response)) {
          ++broken_;
          break;
        }
        latencies_[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      }
      if (fd >= 0) ::close(fd);
    });
  }
}

void Callers::stop() {
  running_ = false;
  for (auto& t : threads_) t.join();
  threads_.clear();
}

std::vector<double> Callers::latencies() const {
  std::vector<double> all;
  for (const auto& l : latencies_) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  return all;
}

std::string command_request(std::string_view name, const std::string& head) {
  return fmt::format(
      "POST /ipc/{} HTTP/1.1\r\n{}Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{{}}", name,
      head);
}

CallFigures call_figures(const std::vector<double>& sorted, double seconds) {
  CallFigures figures;
  figures.calls_per_second = static_cast<double>(sorted.size()) / seconds;
  if (!sorted.empty()) {
    figures.p50_us = sorted[sorted.size() / 2];
    figures.p99_us = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  }
  return figures;
}

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

void print_run(std::string_view label, const CallFigures& f) {
  fmt::print("  {} {:8.0f} calls/s  p50 {:6.1f} us  p99 {:7.1f} us", label, f.calls_per_second, f.p50_us,
             f.p99_us);
}

void print_series(const std::vector<CallFigures>& runs) {
  std::vector<double> rates, p50s, p99s;
  for (const auto& f : runs) {
    rates.push_back(f.calls_per_second);
    p50s.push_back(f.p50_us);
    p99s.push_back(f.p99_us);
  }
  const auto r = spread(rates), a = spread(p50s), b = spread(p99s);
  fmt::print(
      "  median (min..max): {:.0f} ({:.0f}..{:.0f}) calls/s, p50 {:.1f} ({:.1f}..{:.1f}) us, "
      "p99 {:.1f} ({:.1f}..{:.1f}) us\n",
      r.median, r.low, r.high, a.median, a.low, a.high, b.median, b.low, b.high);
}

}  // namespace corvane::bench
