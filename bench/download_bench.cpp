// SPDX-License-Identifier: MIT
// The download manager against `curl --parallel` on the same list from the
// same loopback server: 3,000 small files (1-50 KB, like the game's asset
// objects) and 20 files of 5-30 MB. Both clients get the same number of
// parallel transfers; the manager also checks every file's SHA-1 and syncs
// every file to disk before it renames it into place.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "corvane/base/hash.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/download/slots.hpp"

namespace {

namespace fs = std::filesystem;
using namespace corvane::download;

constexpr std::size_t kSlots = 16;
constexpr int kSmallFiles = 3000;
constexpr int kLargeFiles = 20;

class NullSink : public DownloadProgressSink {
 public:
  void report(const DownloadProgress&) override {}
};

// The files, served by cpp-httplib on a random loopback port for the whole run.
struct Fixture {
  fs::path root = fs::temp_directory_path() / fmt::format("corvane-download-bench-{}", ::getpid());
  fs::path served = root / "served";
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::vector<DownloadItem> items;
  fs::path curl_list = root / "curl.list";

  Fixture() {
    fs::create_directories(served);
    std::mt19937_64 rng(42);
    std::string block(30 << 20, '\0');
    for (auto& c : block) c = static_cast<char>(rng());
    auto add = [&](const std::string& name, std::size_t size) {
      std::string_view data(block.data() + rng() % (block.size() - size), size);
      std::ofstream(served / name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
      items.push_back({"", {}, name, corvane::base::sha1_file_hex(served / name).value()});
    };
    for (int i = 0; i < kSmallFiles; ++i) add(fmt::format("s{}", i), 1024 + rng() % (49 * 1024));
    for (int i = 0; i < kLargeFiles; ++i) add(fmt::format("l{}", i), (5 << 20) + rng() % (25 << 20));
    // Without it, the split head and body of each answer wait on delayed ACKs.
    server.set_tcp_nodelay(true);
    server.set_mount_point("/", served.string());
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ofstream list(curl_list);
    for (auto& item : items) {
      item.url = fmt::format("http://127.0.0.1:{}/{}", port, item.name);
      list << fmt::format("url = \"{}\"\noutput = \"{}\"\n", item.url, (root / "curl" / item.name).string());
    }
  }
  ~Fixture() {
    server.stop();
    thread.join();
    fs::remove_all(root);
  }

  std::vector<DownloadItem> batch_into(const fs::path& dir) const {
    auto out = items;
    for (auto& item : out) item.dest = dir / item.name;
    return out;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DownloadManagerBatch(benchmark::State& state) {
  Fixture& f = fixture();
  set_download_concurrency(kSlots);
  DownloadManager manager(std::make_shared<NullSink>(), MirrorTable(), DownloadConfig{});
  fs::path out = f.root / "manager";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    auto items = f.batch_into(out);
    // Each run starts with no earlier run's data still being written back.
    ::sync();
    state.ResumeTiming();
    auto outcomes = manager.download_batch(std::move(items), 64, std::nullopt);
    if (!outcomes || std::any_of(outcomes->begin(), outcomes->end(), [](const auto& s) { return !s; })) {
      state.SkipWithError("a download failed");
      break;
    }
  }
}

// curl writes without syncing; `then_sync` adds the flush of the file system
// to its time, which gives it the manager's durability (every file on disk
// before it counts as placed).
void curl_parallel(benchmark::State& state, bool then_sync) {
  Fixture& f = fixture();
  const fs::path out = f.root / "curl";
  const std::string command =
      fmt::format("curl --silent --fail --create-dirs --parallel --parallel-max {} -K '{}' 2>/dev/null",
                  kSlots, f.curl_list.string());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    ::sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    if (then_sync) {
      int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::syncfs(fd) != 0) state.SkipWithError("syncfs failed");
      if (fd >= 0) ::close(fd);
    }
  }
}

void BM_CurlParallel(benchmark::State& state) { curl_parallel(state, false); }
void BM_CurlParallelThenSync(benchmark::State& state) { curl_parallel(state, true); }

// The machine is shared: run with --benchmark_enable_random_interleaving=true
// so that a burst of load elsewhere spreads over all three instead of
// landing on one, and compare the medians.
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_CurlParallelThenSync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_DownloadManagerBatch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace
