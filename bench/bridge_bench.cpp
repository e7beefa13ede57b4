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
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/platform/shell/bridge.hpp"
#include "support/bridge_client.hpp"

namespace {

namespace bench = corvane::bench;
namespace shell = corvane::platform::shell;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kEmitters = 4;
constexpr int kCallers = 4;
constexpr int kStreamReaders = 2;

struct RunFigures {
  bench::CallFigures calls;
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
  const std::string head = bench::request_head(bridge.port(), bridge.token());

  // The streams and the clients that read them.
  std::optional<bench::StreamReaders> streams;
  if (install) {
    streams.emplace(bridge.port(), head, stream_count, kStreamReaders, "download-progress");
    std::this_thread::sleep_for(100ms);  // every stream is open before the first event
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
  const auto calls_begin = Clock::now();
  const std::uint64_t emitted_before = emitted.load();
  bench::Callers callers(bridge.port(), bench::command_request("ping", head), kCallers);
  std::this_thread::sleep_until(calls_begin + length);
  callers.stop();
  const double seconds = std::chrono::duration<double>(Clock::now() - calls_begin).count();
  const std::uint64_t emitted_during = emitted.load() - emitted_before;

  running = false;
  for (auto& t : emitters) t.join();
  std::this_thread::sleep_for(100ms);  // the last events reach the readers
  RunFigures figures;
  if (streams) {
    figures.streams_open = streams->open_count();
    if (emitted.load() > 0)
      figures.delivered = static_cast<double>(streams->least_seen()) / static_cast<double>(emitted.load());
  }
  bridge.stop();
  streams.reset();

  figures.calls = bench::call_figures(callers.latencies(), seconds);
  figures.events_per_second = static_cast<double>(emitted_during) / seconds;
  return figures;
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
    std::vector<bench::CallFigures> series;
    for (int run = 0; run < runs; ++run) {
      const RunFigures f = run_once(install, length, rate, streams);
      series.push_back(f.calls);
      bench::print_run(fmt::format("run {}:", run + 1), f.calls);
      if (install) {
        fmt::print("  events {:6.0f}/s, each stream got >= {:.1f} %, {} of {} streams open",
                   f.events_per_second, 100 * f.delivered, f.streams_open, streams);
      }
      fmt::print("\n");
    }
    bench::print_series(series);
  }
  return 0;
}
