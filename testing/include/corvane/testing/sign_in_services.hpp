// SPDX-License-Identifier: MIT
// One fixture server on 127.0.0.1 standing in for every sign-in service
// (token endpoint, Xbox Live, XSTS, game services, Ely.by, the code host's
// release API and its file downloads), with every endpoint setting pointed at
// it and the process-wide secrets store set up in the test program's data
// folder. This header needs corvane-settings, which the programs using it link.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/secrets.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/testing/http_server.hpp"

namespace corvane::testing {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string accept;
  std::string authorization;
  std::string content_type;
};

class AuthServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };

  AuthServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.method, req.path, req.body, req.get_header_value("Accept"),
                       req.get_header_value("Authorization"), req.get_header_value("Content-Type")});
      auto it = replies_.find(req.path);
      if (it == replies_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      res.set_content(it->second.body, "application/json");
    };
    // One request per connection: stopping the server then waits for no idle keep-alive.
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = serve_in_background(server_);
  }
  ~AuthServer() {
    server_.stop();
    thread_.join();
  }
  AuthServer(const AuthServer&) = delete;
  AuthServer& operator=(const AuthServer&) = delete;

  std::string base() const { return fmt::format("http://127.0.0.1:{}", port_); }

  void reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    replies_[path] = Reply{status, std::move(body)};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    replies_.clear();
    seen_.clear();
  }
  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const SeenRequest& r : seen()) out.push_back(r.path);
    return out;
  }
  // The last request to a path; fails the test when there was none.
  SeenRequest last(const std::string& path) const {
    const std::vector<SeenRequest> all = seen();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->path == path) return *it;
    }
    ADD_FAILURE() << "no request to " << path;
    return {};
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<SeenRequest> seen_;
};

// Every test starts with no account, none of the sign-in settings and a
// server that has seen nothing and answers every path with 404.
class AuthTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    const std::filesystem::path dir = process_data_root() / "secrets-store";
    std::filesystem::create_directories(dir);
    settings::init_secrets_store(settings::SecretsStoreOptions{
        dir, nullptr,
        []() -> std::expected<std::string, std::string> { return std::string("test-machine"); }});
  }

  void SetUp() override {
    process_data_root();
    server.clear();
    exec_sql(
        "DELETE FROM accounts; DELETE FROM settings WHERE key IN ('default_username', 'ely_by_server_url', "
        "'microsoft_client_id');");
    for (std::string_view key :
         {base::endpoints::kMsLogin, base::endpoints::kXboxUserAuth, base::endpoints::kXsts,
          base::endpoints::kGameServices, base::endpoints::kGameProfile, base::endpoints::kElyByAuth,
          base::endpoints::kCodeHostApi}) {
      ASSERT_TRUE(settings::set_setting(key, server.base()));
    }
  }

  static std::optional<std::string> secret(const std::string& key) {
    auto value = settings::secrets_store().read_secret(key);
    if (!value) return std::nullopt;
    return *value;
  }
  static void put_secret(const std::string& key, const std::string& value) {
    ASSERT_TRUE(settings::secrets_store().write_secret(key, value).has_value()) << key;
  }

  // The launch fails with the ApiError carrying `message`: the instance
  // host's own failure, or a sign-in module's as it travels on the launch path.
  template <class T, class E>
  static void expect_launch_failure(const std::expected<T, E>& resolved, const std::string& label,
                                    const std::string& message) {
    ASSERT_FALSE(resolved.has_value()) << label;
    const base::LauncherError error = [&] {
      if constexpr (std::is_same_v<E, base::LauncherError>) {
        return resolved.error();
      } else {
        return resolved.error().to_launcher_error();
      }
    }();
    EXPECT_EQ(error.code(), "API_ERROR") << label;
    EXPECT_EQ(error.text, message) << label;
  }

  AuthServer server;
};

}  // namespace corvane::testing
