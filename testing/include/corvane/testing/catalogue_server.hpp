// SPDX-License-Identifier: MIT
// A fixture server on 127.0.0.1 standing in for a mod catalogue's API: each
// path answers from a script of replies (the last one repeats), optionally
// after a pause, and every request is recorded and counted as the server saw
// it. `point_endpoint` writes an endpoint setting to this server, so programs
// using this header link corvane-settings and set up their data folder.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/settings/store.hpp"
#include "corvane/testing/http_server.hpp"

namespace corvane::testing {

class CatalogueServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    // Extra header lines of the reply, name and value.
    std::vector<std::pair<std::string, std::string>> headers = {};
  };

  struct Request {
    std::string method;
    std::string path;
    // The request target as sent, query string and its encoding included.
    std::string target;
    std::string body;
    std::string content_type;
  };

  CatalogueServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    // One request per connection, so that stopping the server waits for no idle keep-alive.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = serve_in_background(server_);
  }
  ~CatalogueServer() {
    server_.stop();
    thread_.join();
  }
  CatalogueServer(const CatalogueServer&) = delete;
  CatalogueServer& operator=(const CatalogueServer&) = delete;

  std::string address() const { return fmt::format("http://127.0.0.1:{}", port_); }

  // Points the endpoint setting at this server, followed by `prefix` (such as "/v2").
  void point_endpoint(std::string_view key, std::string_view prefix) const {
    auto written = settings::set_setting(key, address() + std::string(prefix));
    ASSERT_TRUE(written.has_value()) << written.error().display();
  }

  // The replies of a path, in turn; the last one keeps answering. A path
  // without replies answers 404.
  void script(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    scripts_[path] = Script{std::move(replies), 0};
  }
  void reply(const std::string& path, int status, std::string body) {
    script(path, {Reply{status, std::move(body)}});
  }
  // Holds every answer on the path for a while (to keep requests in flight).
  void pause(const std::string& path, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    pauses_[path] = pause;
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.path == path ? 1 : 0;
    return n;
  }

 private:
  struct Script {
    std::vector<Reply> replies;
    std::size_t next;
  };

  void answer(const httplib::Request& req, httplib::Response& res) {
    Reply reply{404, "{\"error\":\"not_found\"}"};
    std::chrono::milliseconds pause{0};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({req.method, req.path, req.target, req.body, req.get_header_value("Content-Type")});
      if (auto it = scripts_.find(req.path); it != scripts_.end() && !it->second.replies.empty()) {
        Script& script = it->second;
        reply = script.replies[std::min(script.next, script.replies.size() - 1)];
        ++script.next;
      }
      if (auto it = pauses_.find(req.path); it != pauses_.end()) pause = it->second;
    }
    std::this_thread::sleep_for(pause);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, "application/json");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, std::chrono::milliseconds> pauses_;
  std::vector<Request> requests_;
};

}  // namespace corvane::testing
