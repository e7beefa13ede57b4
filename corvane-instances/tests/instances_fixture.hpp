// SPDX-License-Identifier: MIT
// What the tests of this library share: one data folder and database per test
// program, fakes that record events and a server's console, and small file
// helpers.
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

#include "corvane/base/events.hpp"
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
  std::string text;  // the payload as sent
};

// Keeps the events it is sent, for the tests to look at.
class RecordingEvents : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), nlohmann::json::parse(payload_json), std::move(payload_json)});
    changed_.notify_all();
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
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// A console with no server behind it; tests override what they look at.
class NullConsole : public ServerConsole {
 public:
  void handle_server_output(std::string, std::string) override {}
  void register_server(std::string) override {}
  void register_server_stdin(std::string, ServerStdin) override {}
  void mark_server_stopped_blocking(const std::string&) override {}
  void unregister_server(std::string) override {}
  CommandOutcome send_server_command(std::string, std::string) override {
    return {"stdin", std::nullopt, false};
  }
  void start_server_metrics(std::string, std::uint32_t) override {}
  void collect_server_metrics(std::string) override {}
  void stop_server_metrics(std::string) override {}
  void disconnect_rcon(std::string) override {}
};

// Keeps the servers whose console was let go.
class RecordingConsole final : public NullConsole {
 public:
  void unregister_server(std::string instance_id) override {
    std::lock_guard lock(mutex_);
    unregistered_.push_back(std::move(instance_id));
  }
  std::vector<std::string> unregistered() {
    std::lock_guard lock(mutex_);
    return unregistered_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> unregistered_;
};

}  // namespace corvane::instances::testing
