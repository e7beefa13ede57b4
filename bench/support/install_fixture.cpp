// SPDX-License-Identifier: MIT
#include "support/install_fixture.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "corvane/base/hash.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/platform/shell/config.hpp"

extern char** environ;

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kAssets = 3000;
constexpr int kLibraries = 20;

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

}  // namespace

bool Nginx::start(const fs::path& prefix, const fs::path& served) {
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
  testing::write_file(prefix / "nginx.conf", conf);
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

Nginx::~Nginx() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

bool InstallFixture::prepare(const char* executable) {
  fs::create_directories(served_);
  if (!nginx_.start(root_ / "nginx", served_)) {
    std::fprintf(stderr, "nginx did not start (see %s)\n", (root_ / "nginx" / "error.log").c_str());
    return false;
  }
  base_url_ = fmt::format("http://127.0.0.1:{}", nginx_.port());
  std::fprintf(stderr, "Generating the served version under %s ...\n", root_.path().c_str());
  generate();

  if (!testing::Program::write_settings(data_dir(), testing::fixture_endpoints(base_url_))) return false;
  if (!program_.start(executable)) {
    std::fprintf(stderr, "%s did not start\n", executable);
    return false;
  }
  // A Java 17 for the version, so the install fetches no runtime.
  const fs::path java = root_ / "jdk-17" / "bin" / "java";
  testing::write_file(java,
                      "#!/bin/sh\necho 'openjdk version \"17.0.9\" 2024-01-16' >&2\n"
                      "echo 'OpenJDK Runtime Environment (build 17.0.9)' >&2\n");
  ::chmod(java.c_str(), 0755);
  if (program_.call("add_custom_java", {{"path", java.string()}}).first != 200) return false;
  return program_.call("fetch_minecraft_versions", json::object()).first == 200;
}

fs::path InstallFixture::data_dir() const { return program_.data_dir(platform::shell::kIdentifier); }

// Serves the body at `url_path` (without one, at its content address under
// /resources/, as asset objects are) and answers the record of its
// download; `local` is where the install places it.
json InstallFixture::serve(std::string url_path, std::string_view body, fs::path local) {
  const fs::path scratch = served_ / "scratch";
  testing::write_file(scratch, body);
  const std::string sha1 = base::sha1_file_hex(scratch).value();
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
void InstallFixture::generate() {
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
    objects[fmt::format("minecraft/bench/{}.bin", i)] = {{"hash", object["sha1"]}, {"size", object["size"]}};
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

  const std::string record = testing::release_record(kVersion, asset_index, client, libraries).dump();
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
  serve(std::string(game::kVersionManifestPath),
        json{{"latest", {{"release", kVersion}, {"snapshot", kVersion}}}, {"versions", {entry}}}.dump(),
        "version_manifest.json");
}

void InstallFixture::clear() {
  if (instance_id_) {
    program_.call("delete_instance", {{"id", *instance_id_}});
    instance_id_.reset();
  }
  std::error_code ec;
  for (const char* sub : {"shared/libraries", "shared/assets"}) fs::remove_all(data_dir() / sub, ec);
  fs::remove_all(data_dir() / "shared/versions" / kVersion, ec);
  ::sync();
}

bool InstallFixture::install() {
  const std::size_t from = program_.events().size();
  auto [status, body] =
      program_.call("create_instance", testing::vanilla_instance_request("Bench", kVersion));
  if (status != 200) return false;
  instance_id_ = json::parse(body)["id"].get<std::string>();
  const std::string created = fmt::format("event: instance-created\ndata: {{\"id\":\"{}\"", *instance_id_);
  const auto ended = program_.events().wait_for_any({created, "event: instance-creation-failed\n"}, from,
                                                    std::chrono::minutes(5));
  return ended == 0U;
}

}  // namespace corvane::bench
