// SPDX-License-Identifier: MIT
// What the tests of this library share: one data folder and database per test
// program, a host that records its events, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::instances::testing {

namespace fs = std::filesystem;

using ::corvane::testing::read_file;
using ::corvane::testing::TempDir;
using ::corvane::testing::write_file;

// The data folder lies inside a temporary "outside" folder, so tests can make
// folders beside it that a crafted row may point at.
inline const fs::path& outside_dir() {
  static TempDir* dir = [] {
    auto* d = new TempDir();
    std::atexit([] { delete dir; });
    return d;
  }();
  static const bool ready = [] {
    const fs::path base = dir->path() / "data";
    if (!base::init_base_dir(base)) return false;
    const std::string db_path = (base / "launcher.db").string();
    return db::init_database(db_path).has_value() && db::set_database_path(db_path);
  }();
  if (!ready) std::abort();
  return dir->path();
}

inline db::PooledConn conn() {
  outside_dir();
  auto c = db::get_pooled_conn();
  if (!c) std::abort();
  return std::move(*c);
}

// An empty instances table and folder.
inline void reset_instances() {
  outside_dir();
  if (!conn()->execute_batch(
          "DELETE FROM mod_dependencies; DELETE FROM mods; DELETE FROM resourcepacks; DELETE FROM "
          "shaderpacks; "
          "DELETE FROM instance_group_members; DELETE FROM instance_groups; DELETE FROM instances;")) {
    std::abort();
  }
  fs::remove_all(base::instances_dir());
  fs::create_directories(base::instances_dir());
}

// Inserts a row with the columns every row needs; `extra` is a fixed SQL
// assignment list applied afterwards ("status = 'running', pid = 5").
inline void insert_row(const std::string& id, const std::string& dir, const std::string& type = "client",
                       const std::string& extra = "") {
  auto c = conn();
  auto ok = c->execute(
      "INSERT INTO instances (id, name, version, loader, instance_type, dir, created_at, updated_at, "
      "share_mode) VALUES (?1, ?1, '1.20.1', 'fabric', ?2, ?3, '2024-01-0' || length(?1) || "
      "'T00:00:00+00:00', "
      "'u', 'default')",
      id, type, dir);
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  if (!extra.empty()) {
    ASSERT_TRUE(c->execute_batch("UPDATE instances SET " + extra + " WHERE id = '" + id + "'"));
  }
}

struct Event {
  std::string name;
  nlohmann::json payload;
};

// A host that keeps what it is told, for the tests to look at.
class RecordingHost : public InstanceHost {
 public:
  void emit(std::string_view event, nlohmann::json payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload)});
    changed_.notify_all();
  }
  void unregister_server(std::string instance_id) override {
    std::lock_guard lock(mutex_);
    unregistered_.push_back(std::move(instance_id));
  }

  // The rest of the host is not what these tests look at.
  base::rt::Pool& runtime_handle() override { return base::rt::workers(); }
  Result<download::DownloadManager> download_manager() override { return std::unexpected(unused()); }
  LoaderInstaller loader_installer(download::DownloadManager manager) override {
    return {std::move(manager), {}};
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
    return std::unexpected(unused());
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
  void handle_server_output(std::string, std::string) override {}
  void register_server(std::string) override {}
  void register_server_stdin(std::string, ServerStdin) override {}
  void mark_server_stopped(std::string) override {}
  void mark_server_stopped_blocking(const std::string&) override {}
  CommandOutcome send_server_command(std::string, std::string) override {
    return {"stdin", std::nullopt, false};
  }
  void start_server_metrics(std::string, std::uint32_t) override {}
  void collect_server_metrics(std::string) override {}
  void stop_server_metrics(std::string) override {}
  void disconnect_rcon(std::string) override {}
  std::expected<std::uint64_t, std::string> prepare_server_client_mods(std::filesystem::path) override {
    return 0;
  }
  // One problem that shows what the analysis was given.
  nlohmann::json crash_problems(const std::string& instance_id, const std::filesystem::path&,
                                std::chrono::system_clock::time_point,
                                const std::string& recent_output) override {
    return nlohmann::json::array({{{"id", "analysed_" + instance_id}, {"log_line", recent_output}}});
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(e.name);
    return out;
  }
  std::vector<std::string> unregistered() {
    std::lock_guard lock(mutex_);
    return unregistered_;
  }
  // Waits until an event of this name arrived (the background tasks' outcome);
  // the bound only keeps a broken test from hanging the suite.
  std::optional<Event> wait_for(const std::string& name) {
    std::unique_lock lock(mutex_);
    auto find = [&]() -> std::optional<Event> {
      for (const auto& e : events_)
        if (e.name == name) return e;
      return std::nullopt;
    };
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return find().has_value(); });
    return find();
  }

 private:
  static base::LauncherError unused() { return base::LauncherError::not_found("not used by these tests"); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> unregistered_;
};

}  // namespace corvane::instances::testing
