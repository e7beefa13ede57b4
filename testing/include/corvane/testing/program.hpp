// SPDX-License-Identifier: MIT
// The real program, started headless with a private home and data folder the
// way the end-to-end tests and the benchmarks drive it: settings written into
// its database before the start, command calls over the bridge, and the text
// of its event stream. The users link corvane-db and cpp-httplib.
#pragma once

#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::testing {

// The text of the program's event stream, with a wait for a piece of it.
class EventStream {
 public:
  void append(const char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    text_.append(data, size);
    changed_.notify_all();
  }
  // Waits until one of the pieces appears at or after `from` (an earlier
  // size()) and answers which; none at the limit. Each wake-up searches only
  // what arrived since the last one, so a long stream costs the program
  // under test no more than its own events.
  std::optional<std::size_t> wait_for_any(std::initializer_list<std::string_view> pieces, std::size_t from,
                                          std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::size_t longest = 0;
    for (auto piece : pieces) longest = std::max(longest, piece.size());
    std::size_t next = from;
    std::optional<std::size_t> found;
    changed_.wait_for(lock, limit, [&] {
      std::size_t index = 0;
      for (auto piece : pieces) {
        if (text_.find(piece, next) != std::string::npos) {
          found = index;
          return true;
        }
        ++index;
      }
      if (text_.size() >= longest) next = std::max(next, text_.size() - longest + 1);
      return false;
    });
    return found;
  }
  bool wait_for(std::string_view piece, std::size_t from = 0,
                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return wait_for_any({piece}, from, limit).has_value();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return text_.size();
  }
  // How many events of the name arrived at or after `from`.
  std::size_t count(std::string_view name, std::size_t from = 0) const {
    std::lock_guard lock(mutex_);
    const std::string head = fmt::format("event: {}\n", name);
    std::size_t n = 0;
    for (auto at = text_.find(head, from); at != std::string::npos; at = text_.find(head, at + 1)) ++n;
    return n;
  }
  // The payloads of every event of the name, in order.
  std::vector<nlohmann::json> of(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> out;
    const std::string head = fmt::format("event: {}\ndata: ", name);
    for (auto at = text_.find(head); at != std::string::npos; at = text_.find(head, at + 1)) {
      const auto start = at + head.size();
      out.push_back(nlohmann::json::parse(text_.substr(start, text_.find('\n', start) - start)));
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

class Program {
 public:
  explicit Program(std::filesystem::path root) : root_(std::move(root)) {}
  ~Program() { stop(SIGTERM); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The data folder of the program for the identifier, under the private root.
  std::filesystem::path data_dir(std::string_view identifier) const { return root_ / "data" / identifier; }

  // Stores settings in the program's database, as a user would have saved
  // them before this start.
  static bool write_settings(const std::filesystem::path& data_dir,
                             const std::vector<std::pair<std::string, std::string>>& settings) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    const std::string db_path = (data_dir / "launcher.db").string();
    if (!db::init_database(db_path)) return false;
    auto conn = db::Connection::open(db_path, db::kPoolOpenFlags);
    if (!conn) return false;
    for (const auto& [key, value] : settings) {
      if (!conn->execute("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)", key,
                         value, "2024-01-01T00:00:00Z")) {
        return false;
      }
    }
    return true;
  }

  // Starts the program and waits for its bridge and its event stream; false
  // when it never said where it listens.
  bool start(const char* executable) {
    for (const char* sub : {"home", "run"}) std::filesystem::create_directories(root_ / sub);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> env = {"HOME=" + (root_ / "home").string(),
                                    "XDG_DATA_HOME=" + (root_ / "data").string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                    "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                                    "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(executable), const_cast<char*>("--headless"), nullptr};
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
      ::close(pipe_fds[0]);
      pid_ = -1;
      return false;
    }
    out_ = ::fdopen(pipe_fds[0], "r");
    // "Corvane listening on http://127.0.0.1:<port>/?token=<token>"
    char line[512] = {};
    std::string text;
    while (std::fgets(line, sizeof line, out_) != nullptr) {
      text = line;
      if (text.starts_with("Corvane listening on ")) break;
    }
    const auto port_at = text.find("127.0.0.1:");
    const auto token_at = text.find("token=");
    if (port_at == std::string::npos || token_at == std::string::npos) return false;
    port_ = std::stoi(text.substr(port_at + 10));
    token_ = text.substr(token_at + 6);
    while (!token_.empty() && (token_.back() == '\n' || token_.back() == '\r')) token_.pop_back();
    events_reader_ = std::thread([this] {
      httplib::Client cli("127.0.0.1", port_);
      // The stream may stay quiet for longer than a read normally waits.
      cli.set_read_timeout(std::chrono::hours(1));
      cli.Get("/events", {{"Authorization", "Bearer " + token_}}, [this](const char* data, std::size_t n) {
        events_.append(data, n);
        return true;
      });
    });
    return events_.wait_for(": connected\n\n");
  }

  // Ends the program with the signal and reaps it; SIGKILL leaves it no
  // chance to tidy up, as a crash or a power cut would.
  void stop(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (events_reader_.joinable()) events_reader_.join();
    if (out_) std::fclose(out_);
    out_ = nullptr;
  }

  // The status and body of a command call; status 0 when nothing answered.
  std::pair<int, std::string> call(std::string_view name, const nlohmann::json& args) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(std::chrono::seconds(60));
    auto res = cli.Post(fmt::format("/ipc/{}", name), {{"Authorization", "Bearer " + token_}}, args.dump(),
                        "application/json");
    if (!res) return {0, ""};
    return {res->status, res->body};
  }

  EventStream& events() { return events_; }
  pid_t pid() const { return pid_; }
  // Where the bridge listens and the token its requests carry, for clients
  // of its own (the benchmarks' raw sockets).
  int port() const { return port_; }
  const std::string& token() const { return token_; }

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
  std::string token_;
  std::thread events_reader_;
  EventStream events_;
};

// Settings that point every external service at one fixture address, the
// game's resource host at its "/resources/" (object addresses are appended).
inline std::vector<std::pair<std::string, std::string>> fixture_endpoints(const std::string& base) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& endpoint : base::endpoints::kEndpoints) {
    out.emplace_back(endpoint.key,
                     endpoint.key == base::endpoints::kGameResources ? base + "/resources/" : base);
  }
  return out;
}

// A release record as the game's metadata service serves it, needing Java 17:
// `asset_index` and `client` are download records (url, sha1, size; the index
// also has its id), `libraries` the library entries.
inline nlohmann::json release_record(std::string_view id, const nlohmann::json& asset_index,
                                     const nlohmann::json& client, const nlohmann::json& libraries) {
  return {{"id", id},
          {"type", "release"},
          {"assets", asset_index["id"]},
          {"assetIndex", asset_index},
          {"downloads", {{"client", client}}},
          {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
          {"libraries", libraries},
          {"mainClass", "net.minecraft.client.main.Main"},
          {"arguments", {{"game", nlohmann::json::array()}, {"jvm", nlohmann::json::array()}}}};
}

// The arguments of `create_instance` for a vanilla client of the version.
inline nlohmann::json vanilla_instance_request(std::string_view name, std::string_view version) {
  return {{"req",
           {{"name", name},
            {"game_type", "minecraft"},
            {"version", version},
            {"loader", "vanilla"},
            {"loader_version", nullptr},
            {"instance_type", "client"},
            {"memory_min", 512},
            {"memory_max", 2048},
            {"java_args", nullptr},
            {"game_args", nullptr},
            {"port", nullptr},
            {"username", nullptr},
            {"notes", nullptr}}}};
}

}  // namespace corvane::testing
