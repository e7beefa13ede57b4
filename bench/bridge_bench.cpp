// SPDX-License-Identifier: MIT
// Trivial command calls through the bridge while an install is under way:
// 50 event streams open (each read by a client that keeps up, as the page's
// EventSource does) and "download-progress" events emitted from several
// threads at install rates. Reports calls per second and the 50th and 99th
// percentile latency of a call, per run and as median and spread over runs,
// beside the same calls on a quiet bridge.
//
//   bench_bridge_bench [runs=5] [seconds=3] [events per second=8000] [streams=50]
//
// A plain program rather than a Google Benchmark: one run is a whole
// scenario (streams, emitters, callers), and its figures are a rate and a
// percentile, not the time of one iteration.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "corvane/platform/shell/bridge.hpp"

namespace {

namespace shell = corvane::platform::shell;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kEmitters = 4;
constexpr int kCallers = 4;
constexpr int kStreamReaders = 2;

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

// Reads one response with a Content-Length body; false when the connection ended.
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
      const std::size_t at = buffer.find("Content-Length: ");
      if (at == std::string::npos || at > head_end) return false;
      need = head_end + 4 + std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
    }
  }
  return true;
}

struct RunFigures {
  double calls_per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
  double events_per_second = 0;  // emitted while the calls ran
  double delivered = 0;          // share of all emitted events the least served stream received
  int streams_open = 0;          // at the end of the run
};

RunFigures run_once(bool install, std::chrono::seconds length, int events_per_second, int stream_count) {
  auto dispatch = [](shell::CommandCall call) {
    if (call.name != "ping") return false;
    call.channel->answer({true, "\"pong\""});
    return true;
  };
  auto started = shell::Bridge::start({std::nullopt, dispatch, nullptr, "", {}});
  if (!started) {
    fmt::print(stderr, "bridge: {}\n", started.error());
    std::exit(1);
  }
  auto& bridge = **started;
  const std::string head =
      fmt::format("Host: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n", bridge.port(), bridge.token());

  // The streams and the clients that read them.
  std::vector<int> streams;
  std::vector<std::uint64_t> seen(stream_count, 0);
  std::vector<char> open(stream_count, install ? 1 : 0);
  if (install) {
    for (int i = 0; i < stream_count; ++i) {
      const int fd = connect_to(bridge.port());
      send_all(fd, "GET /events HTTP/1.1\r\n" + head + "\r\n");
      streams.push_back(fd);
    }
    std::this_thread::sleep_for(100ms);  // every stream is open before the first event
  }
  std::vector<std::thread> readers;
  for (int r = 0; r < kStreamReaders && install; ++r) {
    readers.emplace_back([&, r] {
      std::vector<pollfd> polled;
      std::vector<int> index;
      std::vector<std::string> tails(stream_count);
      for (int i = r; i < stream_count; i += kStreamReaders) {
        polled.push_back({streams[i], POLLIN, 0});
        index.push_back(i);
      }
      std::vector<char> buffer(1 << 16);
      bool any_open = true;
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
              open[index[k]] = 0;
              polled[k].fd = -1;
            }
            continue;
          }
          // Counts the events by their data lines, across reads.
          std::string& text = tails[index[k]];
          text.append(buffer.data(), static_cast<std::size_t>(n));
          for (std::size_t at = 0; (at = text.find("\ndata: ", at)) != std::string::npos; at += 7)
            ++seen[index[k]];
          text.erase(0, text.size() > 6 ? text.size() - 6 : 0);
        }
      }
    });
  }

  // The install: progress events from several threads at a steady rate.
  std::atomic<bool> running{true};
  std::atomic<std::uint64_t> emitted{0};
  std::vector<std::thread> emitters;
  for (int e = 0; e < kEmitters && install; ++e) {
    emitters.emplace_back([&, e] {
      const int per_ms = std::max(1, events_per_second / kEmitters / 1000);
      auto next = Clock::now();
      std::uint64_t bytes = 0;
      while (running) {
        for (int i = 0; i < per_ms; ++i) {
          bytes += 65536;
          bridge.emit("download-progress",
                      fmt::format(R"({{"id":"install-{}","file":"libraries/org/lwjgl/lwjgl-{}.jar",)"
                                  R"("downloaded":{},"total":104857600,"speed":52428800}})",
                                  e, i, bytes));
          emitted.fetch_add(1, std::memory_order_relaxed);
        }
        next += 1ms;
        std::this_thread::sleep_until(next);
      }
    });
  }
  std::this_thread::sleep_for(200ms);  // streams connected, events flowing

  // The calls: each caller on its own kept connection, one call after another.
  const std::string request =
      "POST /ipc/ping HTTP/1.1\r\n" + head + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  std::vector<std::vector<double>> latencies(kCallers);
  std::vector<std::thread> callers;
  const auto calls_begin = Clock::now();
  const auto calls_end = calls_begin + length;
  const std::uint64_t emitted_before = emitted.load();
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      const int fd = connect_to(bridge.port());
      std::string response;
      while (Clock::now() < calls_end) {
        const auto begin = Clock::now();
        if (!send_all(fd, request) || !read_response(fd, response)) break;
        latencies[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      }
      ::close(fd);
    });
  }
  for (auto& t : callers) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - calls_begin).count();
  const std::uint64_t emitted_during = emitted.load() - emitted_before;

  running = false;
  for (auto& t : emitters) t.join();
  std::this_thread::sleep_for(100ms);  // the last events reach the readers
  RunFigures figures;
  figures.streams_open = static_cast<int>(std::count(open.begin(), open.end(), 1));
  if (install && emitted.load() > 0) {
    const auto lowest = *std::min_element(seen.begin(), seen.end());
    figures.delivered = static_cast<double>(lowest) / static_cast<double>(emitted.load());
  }
  bridge.stop();
  for (auto& t : readers) t.join();
  for (int fd : streams) ::close(fd);

  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  figures.calls_per_second = static_cast<double>(all.size()) / seconds;
  if (!all.empty()) {
    figures.p50_us = all[all.size() / 2];
    figures.p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  figures.events_per_second = static_cast<double>(emitted_during) / seconds;
  return figures;
}

struct Spread {
  double median, low, high;
};
Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto length = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
  const int rate = argc > 3 ? std::max(1000, std::atoi(argv[3])) : 8000;
  const int streams = argc > 4 ? std::max(1, std::atoi(argv[4])) : 50;
  fmt::print("bridge bench: {} runs of {} s, {} callers on kept connections, trivial command \"ping\"\n",
             runs, length.count(), kCallers);
  for (const bool install : {false, true}) {
    if (install) {
      fmt::print(
          "\nunder install load: {} event streams read by {} clients, {} threads emitting "
          "\"download-progress\" at {} events/s\n",
          streams, kStreamReaders, kEmitters, rate);
    } else {
      fmt::print("\nquiet: no streams, no events\n");
    }
    std::vector<double> rates, p50s, p99s;
    for (int run = 0; run < runs; ++run) {
      const RunFigures f = run_once(install, length, rate, streams);
      rates.push_back(f.calls_per_second);
      p50s.push_back(f.p50_us);
      p99s.push_back(f.p99_us);
      fmt::print("  run {}: {:8.0f} calls/s  p50 {:6.1f} us  p99 {:7.1f} us", run + 1, f.calls_per_second,
                 f.p50_us, f.p99_us);
      if (install) {
        fmt::print("  events {:6.0f}/s, each stream got >= {:.1f} %, {} of {} streams open",
                   f.events_per_second, 100 * f.delivered, f.streams_open, streams);
      }
      fmt::print("\n");
    }
    const auto r = spread(rates), a = spread(p50s), b = spread(p99s);
    fmt::print(
        "  median (min..max): {:.0f} ({:.0f}..{:.0f}) calls/s, p50 {:.1f} ({:.1f}..{:.1f}) us, "
        "p99 {:.1f} ({:.1f}..{:.1f}) us\n",
        r.median, r.low, r.high, a.median, a.low, a.high, b.median, b.low, b.high);
  }
  return 0;
}
