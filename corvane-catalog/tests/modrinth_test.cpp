// SPDX-License-Identifier: MIT
// Version lookups by id against a fixture catalogue on 127.0.0.1, and the
// query value they send.
#include "corvane/catalog/modrinth/client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "corvane/catalog/modrinth/query_params.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/testing/http_server.hpp"

namespace corvane::catalog {
namespace {

TEST(QueryParamsTest, ListsBecomePercentEncodedJsonArrays) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a", "b"}, "%5B%22a%22%2C%22b%22%5D"},    {{}, "%5B%5D"},
      {{"AZaz09-._~"}, "%5B%22AZaz09-._~%22%5D"}, {{"a b/ü"}, "%5B%22a%20b%2F%C3%BC%22%5D"},
      {{"q\""}, "%5B%22q%5C%22%22%5D"},
  };
  for (const auto& [ids, encoded] : cases) EXPECT_EQ(encode_json_string_list_param(ids), encoded);
}

constexpr std::string_view kVersion = R"({"id":"v1","project_id":"p1","name":"One","version_number":"1.0.0",
  "changelog":null,"dependencies":[{"project_id":"p2","dependency_type":"required"}],
  "game_versions":["1.20.1"],"loaders":["fabric"],"files":[{"hashes":{"sha1":"aa","sha512":"bb"},
  "url":"https://cdn.example/one.jar","filename":"one.jar","primary":true,"size":12}],
  "date_published":"2023-06-07T09:35:21Z","downloads":5,"version_type":"release","extra":1})";

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    server_.Get("/v2/versions", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      ids_.push_back(req.get_param_value("ids"));
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = corvane::testing::serve_in_background(server_);
    const auto address = fmt::format("http://127.0.0.1:{}/v2", port_);
    corvane::testing::exec_sql(
        fmt::format("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ('{}', '{}', 'now')",
                    base::endpoints::kModrinthApi, address));
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    corvane::testing::exec_sql("DELETE FROM settings");
  }
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::vector<std::string> ids() {
    std::lock_guard lock(mutex_);
    return ids_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "[]";
  std::vector<std::string> ids_;
};

TEST_F(CatalogueTest, EmptyListAsksNothing) {
  auto versions = fetch_modrinth_versions_by_ids({});
  ASSERT_TRUE(versions.has_value());
  EXPECT_TRUE(versions->empty());
  EXPECT_TRUE(ids().empty());
}

TEST_F(CatalogueTest, DecodesTheListTheCatalogueAnswers) {
  answer(200, fmt::format("[{}]", kVersion));
  auto versions = fetch_modrinth_versions_by_ids({"v1", "v 2"});
  ASSERT_TRUE(versions.has_value()) << versions.error().display();
  ASSERT_EQ(versions->size(), 1u);
  const auto& v = versions->front();
  EXPECT_EQ(v.id, "v1");
  EXPECT_FALSE(v.changelog);
  ASSERT_EQ(v.files.size(), 1u);
  EXPECT_EQ(v.files[0].hashes.sha512, "bb");
  EXPECT_EQ(v.dependencies[0].project_id, "p2");
  EXPECT_FALSE(v.dependencies[0].version_id);
  // The server sees the ids as one JSON array.
  EXPECT_EQ(ids(), std::vector<std::string>{R"(["v1","v 2"])"});
}

TEST_F(CatalogueTest, FailuresComeBackAsTheRequestsErrors) {
  answer(404, "gone");
  auto missing = fetch_modrinth_versions_by_ids({"v1"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().display().find("HTTP 404"), std::string::npos) << missing.error().display();

  answer(200, R"([{"id":"v1"}])");
  auto broken = fetch_modrinth_versions_by_ids({"v1"});
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().display().find("missing field `project_id`"), std::string::npos)
      << broken.error().display();
}

}  // namespace
}  // namespace corvane::catalog
