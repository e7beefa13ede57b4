// SPDX-License-Identifier: MIT
// What the tests of this library share: one data folder and database per test
// program, a host that records its events, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/host.hpp"

namespace corvane::instances::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("corvane-instances-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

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
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> unregistered_;
};

}  // namespace corvane::instances::testing
