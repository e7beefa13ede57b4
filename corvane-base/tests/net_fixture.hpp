// SPDX-License-Identifier: MIT
// An HTTP server on 127.0.0.1 for the network tests.
#pragma once

#include <fmt/format.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "corvane/testing/http_server.hpp"

namespace corvane::base::net::testing {

class FixtureServer {
 public:
  // The server waits out an idle kept-alive connection before it can stop, so
  // unless a test is about reuse each connection serves one request.
  explicit FixtureServer(bool keep_alive = false) {
    if (keep_alive) {
      server_.set_keep_alive_timeout(1);
    } else {
      server_.set_keep_alive_max_count(1);
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~FixtureServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  httplib::Server& server() { return server_; }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

  // Blocks a handler until the server goes down: the client sees a server
  // that stopped answering.
  void hold() {
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [this] { return released_; });
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

}  // namespace corvane::base::net::testing
