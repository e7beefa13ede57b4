// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/bridge.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "corvane/platform/shell/config.hpp"
#include "test_assets.hpp"

namespace corvane::platform::shell {
namespace {

// A stand-in application: a few commands that exercise every way of answering.
bool fake_dispatch(CommandCall call) {
  if (call.name == "echo") {
    const auto* json = std::get_if<nlohmann::json>(&call.args);
    call.channel->answer(
        {true,
         json ? json->dump() : nlohmann::json("bytes:" + std::get<BytesPayload>(call.args).bytes).dump()});
    return true;
  }
  if (call.name == "fail") {
    call.channel->answer({false, R"({"code":"CANCELLED"})"});
    return true;
  }
  if (call.name == "later") {
    std::thread([channel = call.channel] { channel->answer({true, "\"late\""}); }).join();
    return true;
  }
  if (call.name == "drop") return true;  // released without an answer
  return false;
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started =
        Bridge::start({std::nullopt, fake_dispatch, &assets_.table, content_security_policy(), {}});
    ASSERT_TRUE(started) << started.error();
    bridge_ = std::move(*started);
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", bridge_->port());
    c.set_default_headers({{"Authorization", "Bearer " + bridge_->token()}});
    return c;
  }

  httplib::Result call(std::string_view name, std::string body,
                       std::string_view type = "application/json") const {
    return client().Post(fmt::format("/ipc/{}", name), body, std::string(type));
  }

  testing::TestAssets assets_;
  std::unique_ptr<Bridge> bridge_;
};

TEST_F(BridgeTest, PrintsItsAddressWithA64DigitToken) {
  EXPECT_EQ(bridge_->token().size(), 64u);
  EXPECT_EQ(bridge_->token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(bridge_->address(),
            fmt::format("http://127.0.0.1:{}/?token={}", bridge_->port(), bridge_->token()));
  EXPECT_NE(*make_token(), bridge_->token());
}

TEST_F(BridgeTest, RefusesRequestsWithoutTokenOrFromElsewhere) {
  const std::string port = std::to_string(bridge_->port());
  const std::string token = bridge_->token();
  struct Case {
    std::string what;
    httplib::Headers headers;
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"no token", {}, "/ipc/echo", 403},
      {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, "/ipc/echo", 403},
      {"token in the address of a call", {}, "/ipc/echo?token=" + token, 403},
      {"foreign host",
       {{"Authorization", "Bearer " + token}, {"Host", "evil.example:" + port}},
       "/ipc/echo",
       403},
      {"other port", {{"Authorization", "Bearer " + token}, {"Host", "127.0.0.1:1"}}, "/ipc/echo", 403},
      {"foreign origin",
       {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}},
       "/ipc/echo",
       403},
      {"bearer", {{"Authorization", "Bearer " + token}}, "/ipc/echo", 200},
      {"cookie", {{"Cookie", "a=b; corvane_token=" + token}}, "/ipc/echo", 200},
      {"localhost origin",
       {{"Cookie", "corvane_token=" + token},
        {"Host", "localhost:" + port},
        {"Origin", "http://localhost:" + port}},
       "/ipc/echo",
       200},
  };
  for (const auto& c : cases) {
    httplib::Client cli("127.0.0.1", bridge_->port());
    auto res = cli.Post(c.path, c.headers, "{}", "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  httplib::Client cli("127.0.0.1", bridge_->port());
  EXPECT_EQ(cli.Get("/")->status, 403);
  EXPECT_EQ(cli.Get("/events")->status, 403);
}

TEST_F(BridgeTest, PageLoadedWithTokenSetsTheCookie) {
  httplib::Client cli("127.0.0.1", bridge_->port());
  auto res = cli.Get("/?token=" + bridge_->token());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, testing::TestAssets::kIndex);
  EXPECT_EQ(res->get_header_value("Set-Cookie"),
            fmt::format("corvane_token={}; HttpOnly; SameSite=Strict; Path=/", bridge_->token()));
  EXPECT_TRUE(res->get_header_value("Content-Security-Policy").starts_with("default-src 'self'; script-src"));
}

TEST_F(BridgeTest, ServesBrotliToClientsThatAcceptIt) {
  auto cli = client();
  cli.set_decompress(false);
  auto br = cli.Get("/assets/index-AbCd1234.js", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(brotli_decompress({reinterpret_cast<const unsigned char*>(br->body.data()), br->body.size()}),
            testing::TestAssets::kScript);
  auto plain = cli.Get("/assets/index-AbCd1234.js", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_EQ(plain->body, testing::TestAssets::kScript);
  EXPECT_EQ(plain->get_header_value("Content-Type"), "text/javascript");
}

TEST_F(BridgeTest, CallsAnswerAsTheApplicationSays) {
  struct Case {
    std::string name;
    std::string body;
    std::string type;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"echo", R"({"b":1,"a":[true]})", "application/json", 200, R"({"a":[true],"b":1})"},
      {"echo", "", "application/json", 200, "null"},
      {"echo", "raw", "application/octet-stream", 200, R"("bytes:raw")"},
      {"echo", "{oops", "application/json", 400, R"("the arguments of command echo are not valid JSON")"},
      {"fail", "{}", "application/json", 400, R"({"code":"CANCELLED"})"},
      {"later", "{}", "application/json", 200, R"("late")"},
      {"drop", "{}", "application/json", 400, R"("Command drop ended without an answer")"},
      {"Echo", "{}", "application/json", 400, R"("Command Echo not found")"},
      {"echo%20", "{}", "application/json", 400, R"("Command echo  not found")"},
      {"plugin%3Awindow%7Chide", "{}", "application/json", 400,
       R"("Command plugin:window|hide not allowed by ACL")"},
      {"plugin%3Anope%7Cx", "{}", "application/json", 400, R"("Command plugin:nope|x not allowed by ACL")"},
      {"plugin%3Aapp%7Cversion", "{}", "application/json", 200, R"("0.0.23")"},
      {"plugin%3Aapp%7Cidentifier", "{}", "application/json", 200, R"("ru.velmoradev.corvane")"},
      // Granted, but a bridge without a desktop has no window to act on.
      {"plugin%3Awindow%7Cminimize", "{}", "application/json", 400, R"("window not found")"},
  };
  for (const auto& c : cases) {
    auto res = call(c.name, c.body, c.type);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << " " << c.body;
    EXPECT_EQ(res->body, c.answer) << c.name << " " << c.body;
  }
}

TEST_F(BridgeTest, EventsReachEveryListener) {
  struct Stream {
    std::promise<void> connected;
    std::promise<std::string> event;
    std::string seen;
    bool done = false;
  };
  Stream streams[2];
  std::vector<std::thread> threads;
  for (auto& s : streams) {
    threads.emplace_back([this, &s] {
      auto cli = client();
      cli.Get("/events", [&](const char* data, std::size_t size) {
        s.seen.append(data, size);
        if (s.seen.find(": connected\n\n") != std::string::npos && !s.done) {
          if (s.seen.size() == std::string_view(": connected\n\n").size()) s.connected.set_value();
        }
        const auto end = s.seen.find("\n\n", s.seen.find("event: "));
        if (s.seen.find("event: ") != std::string::npos && end != std::string::npos && !s.done) {
          s.done = true;
          s.event.set_value(s.seen.substr(s.seen.find("event: "), end + 2 - s.seen.find("event: ")));
          return false;
        }
        return true;
      });
    });
  }
  for (auto& s : streams) s.connected.get_future().wait();
  bridge_->emit("instance-status-changed", {{"id", "a"}, {"status", "running"}});
  for (auto& s : streams) {
    EXPECT_EQ(s.event.get_future().get(),
              "event: instance-status-changed\ndata: {\"id\":\"a\",\"status\":\"running\"}\n\n");
  }
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace corvane::platform::shell
