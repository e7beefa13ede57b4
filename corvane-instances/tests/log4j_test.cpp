// SPDX-License-Identifier: MIT
#include "corvane/instances/log4j.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "corvane/base/hash.hpp"
#include "corvane/testing/http_server.hpp"
#include "launch_test_support.hpp"

namespace corvane::instances {
namespace {

using testing::TempDir;

class Log4jServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/v1/objects/cfg.xml", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content(served_, "application/xml");
    });
    server_.set_keep_alive_timeout(0);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string sha1_of(std::string_view text) {
    testing::write_file(dir_ / "probe", text);
    return *base::sha1_file_hex(dir_ / "probe");
  }

  TempDir dir_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string served_ = "<Configuration/>";
  std::atomic<int> requests_{0};
};

TEST_F(Log4jServer, FetchesChecksAndReusesTheFile) {
  const auto file = dir_ / "shared/log4j2_112-116.xml";
  const std::string digest = sha1_of(served_);
  const Log4jLegacyConfig config{file, "/v1/objects/cfg.xml", digest};
  EXPECT_EQ(ensure_log4j_legacy_config(config, base()), file);
  EXPECT_EQ(ensure_log4j_legacy_config(config, base()), file);
  EXPECT_EQ(requests_, 1);
  testing::write_file(file, "tampered");
  EXPECT_EQ(ensure_log4j_legacy_config(config, base()), file);
  EXPECT_EQ(requests_, 2);
  EXPECT_EQ(testing::read_file(file), served_);
}

TEST_F(Log4jServer, AFetchedFileWithTheWrongDigestIsNotUsed) {
  base::log::Capture capture;
  const auto file = dir_ / "shared/log4j2_17-111.xml";
  const Log4jLegacyConfig config{file, "/v1/objects/cfg.xml", sha1_of("something else")};
  EXPECT_EQ(ensure_log4j_legacy_config(config, base()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(testing::logged(capture, "Не удалось скачать log4j legacy-патч"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "shared"), {}), 0);
}

}  // namespace
}  // namespace corvane::instances
