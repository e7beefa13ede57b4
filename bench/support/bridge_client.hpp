// SPDX-License-Identifier: MIT
// The page's side of the bridge as the benchmarks play it, on plain loopback
// sockets so the client costs as little as the page's own: event streams
// read by a few clients that keep up, command callers one call after another
// on kept connections, and the figures of their calls.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::bench {

// A connection to 127.0.0.1 without Nagle's delay; -1 when refused.
int connect_to(std::uint16_t port);
bool send_all(int fd, std::string_view text);
// Reads one "200" response with a Content-Length body into `buffer`; false
// when the connection ended or the answer was another status.
bool read_response(int fd, std::string& buffer);

// The lines every request to the bridge carries: its Host and the token.
std::string request_head(std::uint16_t port, std::string_view token);

// `count` `GET /events` streams, read on `threads` threads, each counting the
// events of one name it received.
class StreamReaders {
 public:
  StreamReaders(std::uint16_t port, const std::string& head, int count, int threads, std::string_view event);
  ~StreamReaders();
  StreamReaders(const StreamReaders&) = delete;
  StreamReaders& operator=(const StreamReaders&) = delete;

  // The events the least served stream received so far.
  std::uint64_t least_seen() const;
  // How many streams the server has not ended.
  int open_count() const;
  // Ends the streams from this side and waits for the readers.
  void close();

 private:
  void read(int first, int step);

  std::string marker_;
  std::vector<int> fds_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> seen_;
  std::unique_ptr<std::atomic<bool>[]> open_;
  std::vector<std::thread> readers_;
};

// Threads calling one command over and over, each on its own kept connection,
// from construction to stop().
class Callers {
 public:
  Callers(std::uint16_t port, std::string request, int count);
  ~Callers() { stop(); }
  Callers(const Callers&) = delete;
  Callers& operator=(const Callers&) = delete;

  void stop();
  // The latency of every call in microseconds, sorted; after stop().
  std::vector<double> latencies() const;
  // How many callers gave up on a refused or failed call; after stop().
  int broken() const { return broken_; }

 private:
  std::atomic<bool> running_{true};
  std::atomic<int> broken_{0};
  std::vector<std::vector<double>> latencies_;
  std::vector<std::thread> threads_;
};

// `POST /ipc/<name>` with `{}` for arguments, as the page calls a command
// without parameters.
std::string command_request(std::string_view name, const std::string& head);

struct CallFigures {
  double calls_per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
};
CallFigures call_figures(const std::vector<double>& sorted_latencies, double seconds);

struct Spread {
  double median, low, high;
};
Spread spread(std::vector<double> values);

// "  <label> ... calls/s  p50 ... us  p99 ... us" without the line's end,
// and the closing line of a series: median (min..max) of the three.
void print_run(std::string_view label, const CallFigures& figures);
void print_series(const std::vector<CallFigures>& runs);

}  // namespace corvane::bench
