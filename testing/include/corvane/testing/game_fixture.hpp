// SPDX-License-Identifier: MIT
// What the tests of the game and of the libraries above it share: the data
// folder and database of the test program, fake java executables, real jar
// files made with libzip, and a "game services" server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/base/hash.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/http_server.hpp"
#include "corvane/testing/jar.hpp"

namespace corvane::game::testing {

namespace fs = std::filesystem;

using corvane::testing::exec_sql;
using corvane::testing::read_file;
using corvane::testing::TempDir;
using corvane::testing::write_file;

// An executable shell script standing in for a java program.
inline void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// A java that prints the usual banner on standard error.
inline void write_fake_java(const fs::path& path, const std::string& version,
                            const std::string& first_word = "openjdk") {
  write_script(path, "echo '" + first_word + " version \"" + version +
                         "\" 2024-01-16' >&2\n"
                         "echo 'OpenJDK Runtime Environment (build " +
                         version + ")' >&2");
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
  corvane::testing::process_data_root();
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
inline std::string make_jar(const corvane::testing::JarEntries& entries) {
  TempDir dir;
  const fs::path path = dir / "made.jar";
  corvane::testing::write_jar(path, entries);
  return read_file(path);
}

// Serves fixed bodies by path on 127.0.0.1 and remembers what was asked for.
// A request with a query is known by its path and its parameters in name
// order ("/p?filter=20.1&limit=100").
class GameServices {
 public:
  GameServices() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::string key = req.path;
      char separator = '?';
      for (const auto& [name, value] : req.params) {
        key += separator + name + "=" + value;
        separator = '&';
      }
      std::function<void(const std::string&)> hook;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(key);
        hook = before_answer_;
      }
      if (hook) hook(key);
      std::lock_guard lock(mutex_);
      auto it = bodies_.find(key);
      if (it == bodies_.end()) {
        res.status = 404;
        return;
      }
      if (!stalled_.contains(key)) {
        res.set_content(it->second, "application/octet-stream");
        return;
      }
      auto body = std::make_shared<const std::string>(it->second);
      res.set_content_provider(body->size(), "application/octet-stream",
                               [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::size_t half = body->size() / 2;
                                 if (offset < half)
                                   return sink.write(body->data() + offset, std::min(length, half - offset));
                                 while (!stalls_released_)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                 return false;
                               });
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~GameServices() {
    stalls_released_ = true;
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
  std::size_t total() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // Answers the path with the first half of its body, then sends nothing
  // more until release_stalls(): a download of it stays half done.
  void stall_midway(const std::string& path) {
    std::lock_guard lock(mutex_);
    stalled_.insert(path);
  }
  // Ends the stalled answers (their connections drop) and serves those paths whole again.
  void release_stalls() {
    stalls_released_ = true;
    std::lock_guard lock(mutex_);
    stalled_.clear();
  }
  // Runs before each answer, with the request's key, outside the server's
  // lock: a test holds a request back with it.
  void before_answer(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    before_answer_ = std::move(hook);
  }
  void forget_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  // Serves each version record under its content address and lists them all
  // in the version manifest, the latest release being the first record.
  void publish_versions(const std::vector<nlohmann::json>& records) {
    nlohmann::json versions = nlohmann::json::array();
    for (const nlohmann::json& record : records) {
      const std::string text = record.dump();
      const std::string id = record["id"].get<std::string>();
      const std::string address = "/v1/packages/" + sha1_of(text) + "/" + id + ".json";
      serve(address, text);
      versions.push_back({{"id", id},
                          {"type", "release"},
                          {"url", url(address)},
                          {"time", "2023-06-12T13:25:51+00:00"},
                          {"releaseTime", "2023-06-07T09:35:21+00:00"},
                          {"sha1", sha1_of(text)},
                          {"complianceLevel", 1}});
    }
    const std::string latest = records.empty() ? "" : records.front()["id"].get<std::string>();
    serve(std::string(kVersionManifestPath),
          nlohmann::json{{"latest", {{"release", latest}, {"snapshot", latest}}}, {"versions", versions}}
              .dump());
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::vector<std::string> requests_;
  std::function<void(const std::string&)> before_answer_;
  std::set<std::string> stalled_;
  std::atomic<bool> stalls_released_{false};
};

}  // namespace corvane::game::testing
