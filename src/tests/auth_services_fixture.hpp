// SPDX-License-Identifier: MIT
// One fixture server on 127.0.0.1 standing in for every sign-in service
// (token endpoint, Xbox Live, XSTS, game services, Ely.by, the code host's
// release API and its file downloads), with every endpoint setting pointed at
// it and the process-wide secrets store set up on the test database.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/settings/secrets.hpp"
#include "corvane/settings/store.hpp"
#include "data_folder_fixture.hpp"
#include "instances/roles.hpp"
#include "corvane/settings/secrets.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::app::testing {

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
    thread_ = std::thread([this] { server_.listen_after_bind(); });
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

class AuthTest : public DataFolderTest {
 public:
  static void SetUpTestSuite() {
    const fs::path dir = corvane::testing::process_data_root() / "secrets-store";
    fs::create_directories(dir);
    settings::init_secrets_store(settings::SecretsStoreOptions{
        dir, nullptr,
        []() -> std::expected<std::string, std::string> { return std::string("test-machine"); }});
  }

  void SetUp() override {
    DataFolderTest::SetUp();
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

  // The launch fails with the ApiError carrying `message`. The instance's own
  // name is passed to show it never replaces a signed-in identity.
  void expect_launch_failure(const std::string& label, const std::string& message) {
    const auto resolved = host.resolve_launch_account("Steve");
    ASSERT_FALSE(resolved.has_value()) << label;
    EXPECT_EQ(resolved.error().code(), "API_ERROR") << label;
    EXPECT_EQ(resolved.error().text, message) << label;
  }

  AuthServer server;
  AppLaunchAccounts host;
};

}  // namespace corvane::app::testing
