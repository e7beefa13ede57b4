// SPDX-License-Identifier: MIT
#include "corvane/telemetry/transport.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "corvane/testing/http_server.hpp"

namespace corvane::telemetry {
namespace {

class ReplyServer {
 public:
  ReplyServer() {
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // Declares 5000 bytes, sends 1000 and drops the connection.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(5000, "application/octet-stream",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 const std::string part(1000, 'y');
                                 sink.write(part.data(), part.size());
                                 return true;
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~ReplyServer() {
    server_.stop();
    thread_.join();
  }

  std::optional<std::string> body(const std::string& path) {
    base::net::HttpRequest request;
    request.url = fmt::format("http://127.0.0.1:{}{}", port_, path);
    request.timeout = std::chrono::seconds(10);
    auto reply = base::net::shared_http_client().send(request);
    EXPECT_TRUE(reply.has_value());
    return read_bounded_body(*reply);
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(ReadBoundedBody, AcceptsUpToTheLimit) {
  ReplyServer server;
  EXPECT_EQ(server.body("/size/16384"), std::string(16384, 'x'));
  EXPECT_EQ(server.body("/size/16385"), std::nullopt);
  EXPECT_EQ(server.body("/size/0"), std::string());
}

TEST(ReadBoundedBody, ReadErrorKeepsWhatArrived) {
  ReplyServer server;
  EXPECT_EQ(server.body("/cut"), std::string(1000, 'y'));
}

}  // namespace
}  // namespace corvane::telemetry
