// SPDX-License-Identifier: MIT
// A vanilla game install through the real program against `curl --parallel`
// fetching the same files from the same loopback nginx. The served version
// has the shape of a real one: a version manifest, the version record, an
// asset index, a client jar, 20 libraries of 5-30 MB and 3,000 asset objects
// of 1-50 KB. One repetition is one round of three timed runs, in an order
// that rotates from round to round:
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
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/base/hash.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/program.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kVersion = "1.20.1";
constexpr int kAssets = 3000;
constexpr int kLibraries = 20;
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

// A port on 127.0.0.1 that was free a moment ago.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool accepts_connections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// nginx from the distribution on a loopback port, serving one folder with
// sendfile and keep-alive, writing nothing but errors.
class Nginx {
 public:
  bool start(const fs::path& prefix, const fs::path& served) {
    port_ = free_port();
    fs::create_directories(prefix / "tmp");
    const std::string conf = fmt::format(
        "daemon off;\n"
        "{user}"
        "worker_processes 4;\n"
        "pid {prefix}/nginx.pid;\n"
        "error_log {prefix}/error.log warn;\n"
        "events {{ worker_connections 1024; }}\n"
        "http {{\n"
        "  access_log off;\n"
        "  sendfile on;\n"
        "  tcp_nopush on;\n"
        "  tcp_nodelay on;\n"
        "  keepalive_requests 100000;\n"
        "  default_type application/octet-stream;\n"
        "  client_body_temp_path {prefix}/tmp/body;\n"
        "  proxy_temp_path {prefix}/tmp/proxy;\n"
        "  fastcgi_temp_path {prefix}/tmp/fastcgi;\n"
        "  uwsgi_temp_path {prefix}/tmp/uwsgi;\n"
        "  scgi_temp_path {prefix}/tmp/scgi;\n"
        "  server {{ listen 127.0.0.1:{port}; root {root}; }}\n"
        "}}\n",
        fmt::arg("user", ::geteuid() == 0 ? "user root;\n" : ""), fmt::arg("prefix", prefix.string()),
        fmt::arg("port", port_), fmt::arg("root", served.string()));
    corvane::testing::write_file(prefix / "nginx.conf", conf);
    const std::string conf_path = (prefix / "nginx.conf").string();
    const std::string prefix_path = prefix.string() + "/";
    char* argv[] = {const_cast<char*>("/usr/sbin/nginx"),   const_cast<char*>("-p"),
                    const_cast<char*>(prefix_path.c_str()), const_cast<char*>("-c"),
                    const_cast<char*>(conf_path.c_str()),   nullptr};
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
      pid_ = -1;
      return false;
    }
    for (int i = 0; i < 500; ++i) {
      if (accepts_connections(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ~Nginx() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Served {
  std::string url_path;  // "/maven/..." under the server's root
  fs::path local;        // where the install puts it, relative to the data folder
};

class Bench {
 public:
  bool prepare() {
    fs::create_directories(served_);
    if (!nginx_.start(root_ / "nginx", served_)) {
      std::fprintf(stderr, "nginx did not start (see %s)\n", (root_ / "nginx" / "error.log").c_str());
      return false;
    }
    base_url_ = fmt::format("http://127.0.0.1:{}", nginx_.port());
    std::fprintf(stderr, "Generating the served version under %s ...\n", root_.path().c_str());
    generate();
    std::ofstream list(root_ / "curl.list");
    for (const Served& file : files_) {
      list << fmt::format("url = \"{}{}\"\noutput = \"{}\"\n", base_url_, file.url_path,
                          (root_ / "curl" / file.local).string());
    }
    list.close();

    if (!corvane::testing::Program::write_settings(data_dir(),
                                                   corvane::testing::fixture_endpoints(base_url_)))
      return false;
    if (!program_.start(CORVANE_EXECUTABLE)) return false;
    // A Java 17 for the version, so the install fetches no runtime.
    const fs::path java = root_ / "jdk-17" / "bin" / "java";
    corvane::testing::write_file(java,
                                 "#!/bin/sh\necho 'openjdk version \"17.0.9\" 2024-01-16' >&2\n"
                                 "echo 'OpenJDK Runtime Environment (build 17.0.9)' >&2\n");
    ::chmod(java.c_str(), 0755);
    if (program_.call("add_custom_java", {{"path", java.string()}}).first != 200) return false;
    return program_.call("fetch_minecraft_versions", json::object()).first == 200;
  }

  void round(benchmark::State& state) {
    std::array<double, 3> times{};
    for (int k = 0; k < 3; ++k) {
      const int variant = (k + round_) % 3;
      clear();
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
  fs::path data_dir() const { return program_.data_dir(corvane::platform::shell::kIdentifier); }

  // Serves the body at `url_path` (without one, at its content address under
  // /resources/, as asset objects are) and answers the record of its
  // download; `local` is where the install places it.
  json serve(std::string url_path, std::string_view body, fs::path local) {
    const fs::path scratch = served_ / "scratch";
    corvane::testing::write_file(scratch, body);
    const std::string sha1 = corvane::base::sha1_file_hex(scratch).value();
    if (url_path.empty()) {
      url_path = fmt::format("/resources/{}/{}", sha1.substr(0, 2), sha1);
      local = fs::path("shared/assets/objects") / sha1.substr(0, 2) / sha1;
    }
    fs::create_directories((served_ / url_path.substr(1)).parent_path());
    fs::rename(scratch, served_ / url_path.substr(1));
    files_.push_back({url_path, local});
    return json{{"url", base_url_ + url_path}, {"sha1", sha1}, {"size", body.size()}};
  }

  // Writes the served tree: random bytes cut from one block, so no two
  // files share their content.
  void generate() {
    std::mt19937_64 rng(42);
    std::string block(32 << 20, '\0');
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      const std::uint64_t v = rng();
      std::memcpy(block.data() + i, &v, 8);
    }
    auto slice = [&](std::size_t size) {
      return std::string_view(block.data() + rng() % (block.size() - size), size);
    };

    json objects = json::object();
    for (int i = 0; i < kAssets; ++i) {
      const json object = serve("", slice(1024 + rng() % (49 * 1024)), {});
      objects[fmt::format("minecraft/bench/{}.bin", i)] = {{"hash", object["sha1"]},
                                                           {"size", object["size"]}};
    }
    json asset_index =
        serve("/indexes/bench.json", json{{"objects", objects}}.dump(), "shared/assets/indexes/bench.json");
    asset_index["id"] = "bench";
    asset_index["totalSize"] = 0;

    json libraries = json::array();
    for (int i = 0; i < kLibraries; ++i) {
      const std::string path = fmt::format("org/bench/lib{0}/1.0/lib{0}-1.0.jar", i);
      json artifact =
          serve("/maven/" + path, slice((5 << 20) + rng() % (25 << 20)), fs::path("shared/libraries") / path);
      artifact["path"] = path;
      libraries.push_back(
          {{"name", fmt::format("org.bench:lib{}:1.0", i)}, {"downloads", {{"artifact", artifact}}}});
    }
    const fs::path version_dir = fs::path("shared/versions") / kVersion;
    const json client = serve(fmt::format("/jars/{}.jar", kVersion), slice(20 << 20),
                              version_dir / fmt::format("{}.jar", kVersion));

    const std::string record =
        corvane::testing::release_record(kVersion, asset_index, client, libraries).dump();
    // The record is served under its content address, as the game's service does.
    const std::string sha1 = serve("/record", record, version_dir / fmt::format("{}.json", kVersion))["sha1"];
    const std::string record_path = fmt::format("/v1/packages/{}/{}.json", sha1, kVersion);
    fs::create_directories((served_ / record_path.substr(1)).parent_path());
    fs::rename(served_ / "record", served_ / record_path.substr(1));
    files_.back().url_path = record_path;

    const json entry = {{"id", kVersion},
                        {"type", "release"},
                        {"url", base_url_ + record_path},
                        {"time", "2024-01-01T00:00:00+00:00"},
                        {"releaseTime", "2024-01-01T00:00:00+00:00"},
                        {"sha1", sha1},
                        {"complianceLevel", 1}};
    serve(std::string(corvane::game::kVersionManifestPath),
          json{{"latest", {{"release", kVersion}, {"snapshot", kVersion}}}, {"versions", {entry}}}.dump(),
          "version_manifest.json");
  }

  // Every run starts from nothing installed and nothing waiting to be
  // written back, so no run pays for the one before it.
  void clear() {
    if (instance_id_) {
      program_.call("delete_instance", {{"id", *instance_id_}});
      instance_id_.reset();
    }
    std::error_code ec;
    for (const char* sub : {"shared/libraries", "shared/assets"}) fs::remove_all(data_dir() / sub, ec);
    fs::remove_all(data_dir() / "shared/versions" / kVersion, ec);
    fs::remove_all(root_ / "curl", ec);
    ::sync();
  }

  bool install() {
    const std::size_t from = program_.events().size();
    const double cpu_before = cpu_seconds(program_.pid());
    auto [status, body] =
        program_.call("create_instance", corvane::testing::vanilla_instance_request("Bench", kVersion));
    if (status != 200) return false;
    instance_id_ = json::parse(body)["id"].get<std::string>();
    const std::string created = fmt::format("event: instance-created\ndata: {{\"id\":\"{}\"", *instance_id_);
    const auto ended = program_.events().wait_for_any({created, "event: instance-creation-failed\n"}, from,
                                                      std::chrono::minutes(5));
    install_cpu_s_ = cpu_seconds(program_.pid()) - cpu_before;
    progress_events_ = program_.events().count("download-progress", from);
    return ended == 0U;
  }

  bool curl(bool then_sync) {
    if (run_program({"curl", "--silent", "--fail", "--create-dirs", "--parallel", "--parallel-max",
                     std::to_string(kCurlParallel), "-K", (root_ / "curl.list").string()}) != 0) {
      return false;
    }
    if (!then_sync) return true;
    const int fd = ::open((root_ / "curl").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
  }

  corvane::testing::TempDir root_;
  fs::path served_ = root_ / "served";
  Nginx nginx_;
  std::string base_url_;
  std::vector<Served> files_;
  corvane::testing::Program program_{root_ / "program"};
  std::optional<std::string> instance_id_;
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
