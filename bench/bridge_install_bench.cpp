// SPDX-License-Identifier: MIT
// Trivial command calls to the real program while it installs a version of
// 3,000 asset files from a loopback nginx (support/install_fixture.hpp),
// with 50 event streams open and read as the page's EventSource reads them.
// A run is one whole install, `create_instance` until "instance-created";
// a few callers call "get_supported_games" (answered on the spot from a
// constant list) one call after another on kept connections from the
// install's start to its end. Reports calls per second and the 50th and
// 99th percentile latency of a call over that window, per run and as median
// and spread over runs. Each run first makes the same calls for a second on
// the idle program: the machine is shared, and the idle figures of the same
// moment tell the install's cost from a neighbour's.
//
//   bench_bridge_install_bench [runs=5] [streams=50]
//
// A plain program, as bridge_bench: one run is a whole scenario, and its
// figures are a rate and percentiles, not the time of one iteration.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/bridge_client.hpp"
#include "support/install_fixture.hpp"

namespace {

namespace bench = corvane::bench;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCallers = 4;
constexpr int kStreamReaders = 2;
constexpr auto kIdleLength = 1s;
constexpr std::string_view kCommand = "get_supported_games";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
  bench::CallFigures calls;
  double install_s = 0;
  std::size_t progress_events = 0;  // "download-progress" during the install
  double delivered = 0;             // share of them the least served stream received
  int streams_open = 0;             // at the end of the install
  int broken_callers = 0;
};

class Bench {
 public:
  bool prepare() {
    if (!fixture_.prepare(CORVANE_EXECUTABLE)) return false;
    const auto& program = fixture_.program();
    port_ = static_cast<std::uint16_t>(program.port());
    head_ = bench::request_head(port_, program.token());
    request_ = bench::command_request(kCommand, head_);
    return true;
  }

  // Calls on the idle program, after the last install was cleared away.
  Run idle() {
    fixture_.clear();
    const auto begin = Clock::now();
    bench::Callers callers(port_, request_, kCallers);
    std::this_thread::sleep_for(kIdleLength);
    callers.stop();
    return {.calls = bench::call_figures(callers.latencies(), seconds_since(begin)),
            .broken_callers = callers.broken()};
  }

  // False when the install failed.
  bool install(int stream_count, Run& run) {
    auto& events = fixture_.program().events();
    bench::StreamReaders streams(port_, head_, stream_count, kStreamReaders, "download-progress");
    std::this_thread::sleep_for(100ms);  // every stream is open before the install starts
    const std::size_t from = events.size();
    const auto begin = Clock::now();
    bench::Callers callers(port_, request_, kCallers);
    const bool installed = fixture_.install();
    callers.stop();
    run.install_s = seconds_since(begin);
    run.calls = bench::call_figures(callers.latencies(), run.install_s);
    run.broken_callers = callers.broken();
    std::this_thread::sleep_for(100ms);  // the last events reach every stream
    run.progress_events = events.count("download-progress", from);
    run.streams_open = streams.open_count();
    if (run.progress_events > 0)
      run.delivered = static_cast<double>(streams.least_seen()) / static_cast<double>(run.progress_events);
    return installed;
  }

 private:
  bench::InstallFixture fixture_;
  std::uint16_t port_ = 0;
  std::string head_;
  std::string request_;
};

void print_broken(const Run& run) {
  if (run.broken_callers > 0)
    fmt::print("  ({} of {} callers got a failed call)", run.broken_callers, kCallers);
  fmt::print("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int streams = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  Bench bench;
  if (!bench.prepare()) {
    fmt::print(stderr, "The benchmark could not be set up\n");
    return 1;
  }
  fmt::print(
      "bridge install bench: {} runs, {} callers on kept connections, trivial command \"{}\"\n"
      "each run: {} s on the idle program, then a 3,000-file install with {} event streams read by {}\n"
      "clients (and the harness's own), calls from create_instance to \"instance-created\"\n\n",
      runs, kCallers, kCommand, kIdleLength.count(), streams, kStreamReaders);
  std::vector<bench::CallFigures> idle, install;
  for (int run = 1; run <= runs; ++run) {
    const Run quiet = bench.idle();
    idle.push_back(quiet.calls);
    bench::print_run(fmt::format("run {} idle:   ", run), quiet.calls);
    print_broken(quiet);
    Run busy;
    if (!bench.install(streams, busy)) {
      fmt::print(stderr, "run {}: the install failed\n", run);
      return 1;
    }
    install.push_back(busy.calls);
    bench::print_run(fmt::format("run {} install:", run), busy.calls);
    fmt::print("  install {:5.2f} s, {} progress events, each stream got >= {:.1f} %, {} of {} streams open",
               busy.install_s, busy.progress_events, 100 * busy.delivered, busy.streams_open, streams);
    print_broken(busy);
  }
  fmt::print("\nidle program\n");
  bench::print_series(idle);
  fmt::print("during the install\n");
  bench::print_series(install);
  return 0;
}
