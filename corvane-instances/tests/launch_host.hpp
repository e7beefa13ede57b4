// SPDX-License-Identifier: MIT
// What the tests that start real Java games share: the JDK of the set-up,
// compiled fixture jars, and a fake of every role a launch uses that gives an
// offline account and lets a test wait for the game's events.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "corvane/base/rt/pool.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/instances/launch.hpp"
#include "instances_fixture.hpp"
#include "launch_test_support.hpp"

namespace corvane::instances::testing {

inline const fs::path kJdk = "/usr/lib/jvm/java-17-openjdk-amd64/bin";

// Launch waits short enough for tests: a game counts as started after 400 ms,
// a crashed server restarts at once, a game left behind by a wrapper is
// looked for and followed every 100 ms.
inline LaunchOptions test_launch_options() {
  return {std::chrono::milliseconds(400), std::chrono::milliseconds(0), std::chrono::milliseconds(100),
          std::chrono::milliseconds(100)};
}

inline void update_row(const std::string& id, const std::string& assignments) {
  ASSERT_TRUE(conn()->execute_batch("UPDATE instances SET " + assignments + " WHERE id = '" + id + "'"));
}

inline void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Compiles one source file and packs it into a jar whose entry point is
// `main_class` (the class `name` when empty).
inline void build_jar(const fs::path& work, std::string_view name, std::string_view source,
                      const fs::path& jar, std::string_view main_class = {}) {
  write_file(work / (std::string(name) + ".java"), source);
  run(fmt::format(
      "cd '{}' && '{}/javac' -d classes {}.java && '{}/jar' --create --file '{}' --main-class {} -C "
      "classes .",
      work.string(), kJdk.string(), name, kJdk.string(), jar.string(),
      main_class.empty() ? name : main_class));
}

class NoProgress : public download::DownloadProgressSink {
 public:
  void report(const download::DownloadProgress&) override {}
};

// Every role a launch uses: events kept for the tests, downloads from the
// fixture, the usual defaults, an offline account, a console that reaches a
// server through its standard input only, and a crash analysis that shows
// what it was given.
class LaunchHost : public RecordingEvents,
                   public Downloads,
                   public InstanceDefaults,
                   public LaunchAccounts,
                   public GameSession,
                   public SharedGameOptions,
                   public NullConsole,
                   public CrashAnalysis,
                   public std::enable_shared_from_this<LaunchHost> {
 public:
  LaunchRoles roles() {
    auto self = shared_from_this();
    LaunchRoles roles;
    roles.events = self;
    roles.session = self;
    roles.game_options = self;
    roles.console = self;
    roles.pool = &base::rt::workers();
    roles.downloads = self;
    roles.defaults = self;
    roles.accounts = self;
    roles.crashes = self;
    return roles;
  }

  // Downloads from the fixture fail at once instead of retrying.
  Result<download::DownloadManager> download_manager() override {
    download::DownloadConfig config;
    config.stall_timeout = std::chrono::seconds(5);
    config.retry_base_delay_ms = 1;
    config.max_retries = 0;
    return download::DownloadManager(std::make_shared<NoProgress>(), download::MirrorTable(), config);
  }

  Result<std::int32_t> default_memory_min() override { return 512; }
  Result<std::int32_t> default_memory_max() override { return 2048; }
  Result<std::optional<std::string>> java_args_for_version(const std::string&) override {
    return std::nullopt;
  }
  Result<std::optional<std::string>> default_game_args() override { return std::nullopt; }
  Result<LaunchHooksConfig> default_launch_hooks() override { return LaunchHooksConfig{}; }
  Result<std::optional<std::string>> selected_gpu() override { return std::nullopt; }

  Result<LaunchAccount> resolve_launch_account(std::optional<std::string>) override {
    return LaunchAccount{"Player", "00000000-0000-0000-0000-000000000001", "secret-token"};
  }
  Result<std::optional<std::string>> ensure_authlib_injector() override { return std::nullopt; }

  std::unique_ptr<GameSessionGuard> game_session_guard() override {
    return std::make_unique<GameSessionGuard>();
  }
  bool on_game_started() override { return false; }
  void on_game_stopped() override {}
  void set_now_playing(const Instance&) override {}
  void clear_now_playing(const std::string&) override {}

  Status apply_game_settings(std::filesystem::path) override { return {}; }
  Status capture_game_settings(std::filesystem::path) override { return {}; }

  void register_server_stdin(std::string id, ServerStdin input) override {
    std::lock_guard lock(console_mutex_);
    consoles_[id] = std::make_shared<ServerStdin>(std::move(input));
  }
  bool has_console(const std::string& id) {
    std::lock_guard lock(console_mutex_);
    return consoles_.contains(id);
  }
  CommandOutcome send_server_command(std::string id, std::string command) override {
    std::lock_guard lock(console_mutex_);
    auto it = consoles_.find(id);
    if (it == consoles_.end()) return {"stdin", "Server not running: " + id, false};
    command += "\n";
    const bool written =
        ::write(it->second->fd(), command.data(), command.size()) == static_cast<ssize_t>(command.size());
    return {"stdin", std::nullopt, written};
  }

  // One problem that shows what the analysis was given.
  nlohmann::json crash_problems(const std::string& instance_id, const std::filesystem::path&,
                                std::chrono::system_clock::time_point,
                                const std::string& recent_output) override {
    return nlohmann::json::array({{{"id", "analysed_" + instance_id}, {"log_line", recent_output}}});
  }

  // Waits until the instance reached the status (bounded so a broken test ends).
  bool wait_status(const std::string& id, std::string_view status) {
    return wait_until([&] {
      for (const auto& e : events())
        if (e.name == "instance-status-changed" && e.payload["id"] == id && e.payload["status"] == status)
          return true;
      return false;
    });
  }
  std::optional<Event> find(std::string_view name, std::string_view type) {
    for (const auto& e : events())
      if (e.name == name && e.payload.value("type", "") == type) return e;
    return std::nullopt;
  }
  bool wait_event(std::string_view name, std::string_view type) {
    return wait_until([&] { return find(name, type).has_value(); });
  }
  std::vector<nlohmann::json> all(std::string_view name) {
    std::vector<nlohmann::json> out;
    for (const auto& e : events())
      if (e.name == name) out.push_back(e.payload);
    return out;
  }
  std::vector<std::string> statuses(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& e : events())
      if (e.name == "instance-status-changed" && e.payload["id"] == id) out.push_back(e.payload["status"]);
    return out;
  }

  template <class F>
  static bool wait_until(F done) {
    for (int i = 0; i < 1500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  }

 private:
  std::mutex console_mutex_;
  std::map<std::string, std::shared_ptr<ServerStdin>> consoles_;
};

}  // namespace corvane::instances::testing
