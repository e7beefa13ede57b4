// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane/base/net.hpp"
#include "net_fixture.hpp"

namespace corvane::base::net {
namespace {

using testing::FixtureServer;

TEST(SharedClient, SendsItsUserAgentAndKeepsConnectionsAlive) {
  FixtureServer fixture(/*keep_alive=*/true);
  std::vector<std::string> agents;
  std::vector<int> ports;
  fixture.server().Get("/who", [&](const httplib::Request& req, httplib::Response& res) {
    agents.push_back(req.get_header_value("User-Agent"));
    ports.push_back(req.remote_port);
    res.set_content("{}", "application/json");
  });
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(get_json_with_retry<nlohmann::json>(fixture.url("/who")));
  ASSERT_EQ(agents.size(), 2u);
  EXPECT_EQ(agents[0], shared_http_client().settings().user_agent);
  // The second request came over the connection of the first.
  EXPECT_EQ(ports[0], ports[1]);
}

TEST(SharedClient, FollowsRedirectsUnlessTheRequestSaysNot) {
  FixtureServer fixture;
  int landed = 0;
  fixture.server().Get("/moved",
                       [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landing"); });
  fixture.server().Get("/landing", [&](const httplib::Request&, httplib::Response& res) {
    ++landed;
    res.set_content("here", "text/plain");
  });
  for (const bool follow : {true, false}) {
    HttpRequest request;
    request.url = fixture.url("/moved");
    request.follow_redirects = follow;
    auto response = shared_http_client().send(request);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status(), follow ? 200 : 302);
    ASSERT_TRUE(response->read_text());
  }
  EXPECT_EQ(landed, 1);
}

// The user-agent slot is process-wide and fixed at first use, so each case
// runs in a fresh child process.
class ProcessWide : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessWide, UserAgentDefaultsAndIsWrittenOnce) {
  EXPECT_EXIT(std::exit(shared_http_client().settings().user_agent == "VelmoraDev/corvane" ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        set_user_agent("VelmoraDev/corvane/0.0.23");
        set_user_agent("Other/1");
        std::exit(shared_http_client().settings().user_agent == "VelmoraDev/corvane/0.0.23" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        (void)shared_http_client();
        set_user_agent("Late/1");
        std::exit(shared_http_client().settings().user_agent == "VelmoraDev/corvane" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BodyText, DecodesByTheDeclaredCharset) {
  struct Case {
    std::string raw;
    std::string content_type;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"caf\xC3\xA9", "", "caf\xC3\xA9"},
           {"caf\xC3\xA9", "application/json; charset=UTF-8", "caf\xC3\xA9"},
           {"caf\xE9", "text/plain; charset=\"ISO-8859-1\"", "caf\xC3\xA9"},
           {"\xCF\xF0\xE8", "text/plain;charset=windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
           // Bytes that don't decode become one U+FFFD per broken sequence.
           {"a\xFF"
            "b\xE2\x82"
            "c",
            "",
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c"},
           {"\xED\xA0\x80", "", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"ok\x80", "text/plain; charset=us-ascii", "ok\xEF\xBF\xBD"},
           {"caf\xC3\xA9", "text/plain; charset=no-such-charset", "caf\xC3\xA9"},
       }) {
    EXPECT_EQ(decode_body_text(c.raw, c.content_type), c.text) << c.content_type;
  }
}

TEST(BodyText, PrefixNeverSplitsACharacter) {
  const std::string text = std::string(299, 'a') + "\xC3\xA9" + std::string(10, 'b');
  EXPECT_EQ(utf8_prefix(text, 300), std::string(299, 'a'));
  EXPECT_EQ(utf8_prefix(text, 301), text.substr(0, 301));
  EXPECT_EQ(utf8_prefix("short", 300), "short");
  const std::string four = "x\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8_prefix(four, 4), "x");
}

TEST(JsonBody, DecodesOneValueWithLimitedNesting) {
  EXPECT_EQ(JsonBody<nlohmann::json>::decode(" {\"a\": [1, \"]]\"]} \n").value(),
            nlohmann::json({{"a", {1, "]]"}}}));
  EXPECT_FALSE(JsonBody<nlohmann::json>::decode("{} x"));
  EXPECT_FALSE(JsonBody<nlohmann::json>::decode(""));
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(JsonBody<nlohmann::json>::decode(nested(128)));
  const auto too_deep = JsonBody<nlohmann::json>::decode(nested(129));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "nesting deeper than 128 levels at byte 129");
  // Brackets inside strings are text.
  EXPECT_TRUE(JsonBody<nlohmann::json>::decode("[\"" + std::string(200, '[') + "\\\"\"]"));
}

}  // namespace
}  // namespace corvane::base::net
