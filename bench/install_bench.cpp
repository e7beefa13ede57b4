// SPDX-License-Identifier: MIT
// A vanilla game install through the real program against `curl --parallel`
// fetching the same files from the same loopback nginx (the served version
// of support/install_fixture.hpp). One repetition is one round of three timed
// runs, in an order that rotates from round to round:
//   install     `create_instance` over the bridge until "instance-created"
//   curl        curl --parallel --parallel-max 16 of every file of the install
//   curl+sync   the same, then a sync of the file system, which gives curl the
//               durability the install has (every placed file is on disk)
// The counters vs_curl and vs_curl_sync are the install's time over the
// other two of the same round; read their median and their spread (min, max,
// cv) rather than a single round: the machine is shared. install_cpu_s is
// the processor time the program spent on the install, progress_events the
// "download-progress" events its page received.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/install_fixture.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCurlParallel = 16;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program to its end; its exit status, -1 when it could not start.
int run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The processor time a process has used so far (user and system).
double cpu_seconds(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The fields after the command name, which ends at the last ')': state,
  // then ten others, then utime and stime in clock ticks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  double user = 0;
  double system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class Bench {
 public:
  bool prepare() {
    if (!fixture_.prepare(CORVANE_EXECUTABLE)) return false;
    std::ofstream list(curl_list_);
    for (const auto& file : fixture_.files()) {
      list << fmt::format("url = \"{}{}\"\noutput = \"{}\"\n", fixture_.base_url(), file.url_path,
                          (curl_dir_ / file.local).string());
    }
    return static_cast<bool>(list);
  }

  void round(benchmark::State& state) {
    std::array<double, 3> times{};
    for (int k = 0; k < 3; ++k) {
      const int variant = (k + round_) % 3;
      std::error_code ec;
      fs::remove_all(curl_dir_, ec);
      fixture_.clear();
      const auto start = Clock::now();
      const bool ok = variant == 0 ? install() : curl(variant == 2);
      times[variant] = seconds_since(start);
      if (!ok) {
        state.SkipWithError(variant == 0 ? "the install failed" : "curl failed");
        return;
      }
    }
    ++round_;
    state.SetIterationTime(times[0]);
    state.counters["install_s"] = times[0];
    state.counters["curl_s"] = times[1];
    state.counters["curl_sync_s"] = times[2];
    state.counters["vs_curl"] = times[0] / times[1];
    state.counters["vs_curl_sync"] = times[0] / times[2];
    // What the install cost the program, and the progress events the page got.
    state.counters["install_cpu_s"] = install_cpu_s_;
    state.counters["progress_events"] = static_cast<double>(progress_events_);
  }

 private:
  bool install() {
    auto& program = fixture_.program();
    const std::size_t from = program.events().size();
    const double cpu_before = cpu_seconds(program.pid());
    const bool installed = fixture_.install();
    install_cpu_s_ = cpu_seconds(program.pid()) - cpu_before;
    progress_events_ = program.events().count("download-progress", from);
    return installed;
  }

  bool curl(bool then_sync) {
    if (run_program({"curl", "--silent", "--fail", "--create-dirs", "--parallel", "--parallel-max",
                     std::to_string(kCurlParallel), "-K", curl_list_.string()}) != 0) {
      return false;
    }
    if (!then_sync) return true;
    const int fd = ::open(curl_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
  }

  corvane::bench::InstallFixture fixture_;
  fs::path curl_list_ = fixture_.root() / "curl.list";
  fs::path curl_dir_ = fixture_.root() / "curl";
  int round_ = 0;
  double install_cpu_s_ = 0;
  std::size_t progress_events_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Bench bench;
  if (!bench.prepare()) {
    std::fprintf(stderr, "The benchmark could not be set up\n");
    return 1;
  }
  auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  auto max = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  benchmark::RegisterBenchmark("BM_VanillaInstall",
                               [&bench](benchmark::State& state) {
                                 for (auto _ : state) bench.round(state);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(7)
      ->ComputeStatistics("min", min)
      ->ComputeStatistics("max", max);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
