// SPDX-License-Identifier: MIT
// A file server on 127.0.0.1 whose answers the tests shape through the query:
//   /data/<size>/<name>?cut=K       first request: announce the size, send K bytes, drop the connection
//                      &chunked=1   no length: chunked body (a cut then leaves the body unterminated)
//                      &stall=K     send K bytes, then send nothing more
//                      &norange=1   ignore Range and answer 200 with the whole file
//                      &range416=1  answer every Range request with 416
//                      &status=N    always answer status N
//                      &delay_ms=D  wait before answering
//                      &location=U  answer 302 with Location U
// plus a temporary folder and a progress sink that records every record.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "corvane/download/manager.hpp"
#include "corvane/testing/http_server.hpp"

namespace corvane::download::testing {

inline std::string make_body(std::size_t size, int seed) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7) % 251);
  return body;
}

class FixtureServer {
 public:
  struct Seen {
    std::string path;
    std::string range;
  };

  // Options that hold for every request: a fixed status, or other bytes.
  struct Options {
    int status = 0;
    int seed = 0;
  };

  FixtureServer() : FixtureServer(Options{0, 0}) {}
  explicit FixtureServer(Options options) : options_(options) {
    server_.Get(R"(.*/data/(\d+)/(.+))",
                [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    // One request per connection, so stopping never waits for idle keep-alive connections.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~FixtureServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  int max_active() const { return max_active_; }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    // The fixture answers Range requests itself, exactly as each test asks.
    const_cast<httplib::Request&>(req).ranges.clear();
    std::size_t size = std::stoul(req.matches[1]);
    auto param = [&](const char* key) {
      return req.has_param(key) ? std::stol(req.get_param_value(key)) : -1L;
    };
    std::string range = req.get_header_value("Range");
    int count = 0;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.path, range});
      count = ++requests_[req.path];
      max_active_ = std::max(max_active_.load(), ++active_);
    }
    struct Leave {
      FixtureServer* s;
      ~Leave() { --s->active_; }
    } leave{this};
    if (long d = param("delay_ms"); d > 0) std::this_thread::sleep_for(std::chrono::milliseconds(d));
    if (req.has_param("location")) {
      res.status = 302;
      res.set_header("Location", req.get_param_value("location"));
      return;
    }
    long status = options_.status != 0 ? options_.status : param("status");
    if (status > 0) {
      res.status = static_cast<int>(status);
      res.set_content("no", "text/plain");
      return;
    }
    auto body = std::make_shared<std::string>(make_body(size, options_.seed));
    std::size_t from = 0;
    if (!range.empty() && param("norange") != 1) {
      if (param("range416") == 1) {
        res.status = 416;
        return;
      }
      from = std::stoul(range.substr(6));
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
                                          std::to_string(size));
    }
    long cut = count == 1 ? param("cut") : -1L;
    long stall = param("stall");
    std::size_t length = size - from;
    auto provider = [this, body, from, length, cut, stall](std::size_t offset, httplib::DataSink& sink) {
      std::size_t limit = length;
      if (cut >= 0) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(cut));
      if (stall >= 0) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(stall));
      if (offset >= limit) {
        if (stall >= 0) {
          while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return false;
        }
        if (cut >= 0) return false;
        if (sink.done) sink.done();
        return true;
      }
      std::size_t n = std::min<std::size_t>(limit - offset, 64 * 1024);
      sink.write(body->data() + from + offset, n);
      return true;
    };
    if (param("chunked") == 1) {
      res.set_chunked_content_provider("application/octet-stream", provider);
    } else {
      res.set_content_provider(length, "application/octet-stream",
                               [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provider(offset, sink);
                               });
    }
  }

  Options options_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::map<std::string, int> requests_;
  std::atomic<int> active_{0};
  std::atomic<int> max_active_{0};
};

class RecordingSink : public DownloadProgressSink {
 public:
  void report(const DownloadProgress& p) override {
    std::lock_guard lock(mutex_);
    records_.push_back(p);
  }
  std::vector<DownloadProgress> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& r : records()) out.emplace_back(status_text(r.status));
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<DownloadProgress> records_;
};

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("corvane-download-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Short limits so failures and retries take milliseconds.
inline DownloadConfig fast_config(std::uint32_t max_retries = 4) {
  DownloadConfig config;
  config.stall_timeout = std::chrono::milliseconds(300);
  config.retry_base_delay_ms = 1;
  config.max_retries = max_retries;
  return config;
}

}  // namespace corvane::download::testing
