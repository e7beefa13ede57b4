// SPDX-License-Identifier: MIT
// What the tests of this library share: the process-wide data folder and
// database (each set once per test program), real jar files made with
// libzip, and a "game services" server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/base/hash.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::game::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("corvane-game-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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

// The data folder lies inside a temporary "outside" folder, so a test can tell
// whether anything was written next to it. Both the data folder and the
// database are set once per test program; tests clear the shared tree first.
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

inline void exec_sql(const std::string& sql) {
  auto conn = db::get_pooled_conn();
  if (!conn || !(*conn)->execute_batch(sql)) std::abort();
}

inline void set_setting(std::string_view key, std::string_view value) {
  auto conn = db::get_pooled_conn();
  if (!conn ||
      !(*conn)->execute("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)", key,
                        value, "2024-01-01T00:00:00Z")) {
    std::abort();
  }
}

// A fresh shared tree, instances folder, versions cache and settings.
inline void reset_data_folder() {
  outside_dir();
  for (const char* sub : {"shared/versions", "shared/libraries", "shared/assets", "instances"}) {
    fs::remove_all(base::base_dir() / sub);
    fs::create_directories(base::base_dir() / sub);
  }
  exec_sql("DELETE FROM minecraft_versions; DELETE FROM settings;");
}

inline std::string sha1_of(std::string_view content) {
  TempDir dir;
  write_file(dir / "blob", content);
  return base::sha1_file_hex(dir / "blob").value();
}

// A zip archive (a jar) holding the given entries, as bytes.
inline std::string make_jar(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  const fs::path path = dir / "made.jar";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) std::abort();
  for (const auto& [name, content] : entries) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) std::abort();
  }
  if (zip_close(archive) != 0) std::abort();
  return read_file(path);
}

// Serves fixed bodies by path on 127.0.0.1 and remembers what was asked for.
class GameServices {
 public:
  GameServices() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requests_.push_back(req.path);
      auto it = bodies_.find(req.path);
      if (it == bodies_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~GameServices() {
    server_.stop();
    thread_.join();
  }
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  void serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }
  std::size_t count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& seen : requests_) n += seen == path ? 1 : 0;
    return n;
  }
  void forget_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::vector<std::string> requests_;
};

}  // namespace corvane::game::testing
