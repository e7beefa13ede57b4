// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "net_fixture.hpp"

namespace corvane::base::net {
namespace {

using std::chrono::milliseconds;
using testing::FixtureServer;
using Json = nlohmann::json;

RetryPolicy fast_policy(std::uint32_t attempts = 3, milliseconds request_timeout = milliseconds(30'000)) {
  RetryPolicy p;
  p.base_delay = milliseconds(1);
  p.max_delay = milliseconds(5);
  p.request_timeout = request_timeout;
  p.max_attempts = attempts;
  return p;
}

std::size_t count_lines(const log::Capture& capture, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& l : capture.lines(LOG_TARGET)) n += l.message.starts_with(prefix) ? 1 : 0;
  return n;
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class JsonGet : public ::testing::Test {
 protected:
  // Answers `statuses` in turn, then 200 with `{"ok":true}`.
  void serve_statuses(std::vector<int> statuses, std::string body = "oops") {
    fixture.server().Get("/doc", [this, statuses, body](const httplib::Request&, httplib::Response& res) {
      const auto i = static_cast<std::size_t>(hits++);
      if (i < statuses.size()) {
        res.status = statuses[i];
        res.set_content(body, "text/plain");
      } else {
        res.set_content(R"({"ok":true})", "application/json");
      }
    });
  }

  FixtureServer fixture;
  std::atomic<int> hits{0};
};

TEST_F(JsonGet, RetriesServerErrorsUntilSuccess) {
  serve_statuses({503, 500});
  log::Capture capture;
  auto doc = get_json_with_policy<Json>(fixture.url("/doc"), fast_policy());
  ASSERT_TRUE(doc) << doc.error().display();
  EXPECT_EQ(*doc, Json({{"ok", true}}));
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(count_lines(capture, "[net] HTTP 503 Server Error: "), 1u);
  EXPECT_EQ(count_lines(capture, "[net] HTTP 500 Server Error: "), 1u);
}

TEST_F(JsonGet, ClientErrorsEndAtOnce) {
  struct Case {
    int status;
    std::string text;
    std::string loop_line;
  };
  const std::string url = fixture.url("/doc");
  serve_statuses({404, 418, 200});
  for (const Case& c : std::vector<Case>{
           {404, "HTTP 404: " + url, "[net] '" + url + "' not found: API error: HTTP 404: " + url},
           {418, "HTTP 418: " + url + " \u2014 oops",
            "[net] '" + url + "' non-retryable error (ClientError): API error: HTTP 418: " + url +
                " \u2014 oops"},
       }) {
    log::Capture capture;
    const int before = hits;
    auto doc = get_json_with_policy<Json>(url, fast_policy());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, ErrorKind::ApiError);
    EXPECT_EQ(doc.error().text, c.text);
    EXPECT_EQ(hits - before, 1) << c.status;
    EXPECT_TRUE(capture.any_contains(c.loop_line)) << c.loop_line;
  }
}

TEST_F(JsonGet, RateLimitWaitsLongerUnderTheDefaultPolicy) {
  serve_statuses({429});
  log::Capture capture;
  const std::string url = fixture.url("/doc");
  ASSERT_TRUE(get_json_with_retry<Json>(url));
  EXPECT_TRUE(capture.contains(log::Level::Warn, "[net] HTTP 429 Rate Limited: " + url));
  EXPECT_TRUE(capture.contains(log::Level::Info,
                               "[net] Retrying '" + url + "' (attempt 2/3) after 2.419s (rate limited)"));
}

TEST_F(JsonGet, StatusErrorCarriesAtMost300BytesCutAtACharacter) {
  // "é" takes bytes 299 and 300, so the excerpt stops before it.
  serve_statuses({503, 503, 503}, std::string(299, 'a') + "\xC3\xA9" + std::string(699, 'b'));
  auto doc = get_json_with_policy<Json>(fixture.url("/doc"), fast_policy());
  ASSERT_FALSE(doc);
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(doc.error().text, "HTTP 503: " + fixture.url("/doc") + " \u2014 " + std::string(299, 'a'));
}

TEST_F(JsonGet, TransportFailuresAreRetried) {
  for (const std::string& url :
       {fmt::format("http://127.0.0.1:{}/doc", closed_port()), std::string("http://[::1")}) {
    log::Capture capture;
    auto doc = get_json_with_policy<Json>(url, fast_policy());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, ErrorKind::Http) << url;
    EXPECT_EQ(count_lines(capture, "[net] GET " + url + " connection error: error sending request: "), 3u)
        << url;
    EXPECT_EQ(count_lines(capture, "[net] '" + url + "' attempt "), 2u);
  }
  auto refused =
      get_json_with_policy<Json>(fmt::format("http://127.0.0.1:{}/", closed_port()), fast_policy(1));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().http.connect);
}

TEST_F(JsonGet, UndecodableBodiesFailOnceAsJson) {
  // 600 bytes, not JSON, with a character on bytes 499 and 500.
  const std::string long_invalid = std::string(499, 'x') + "\xD0\x96" + std::string(99, 'y');
  struct Case {
    std::string body;
    std::string excerpt;
  };
  for (const Case& c : std::vector<Case>{
           {"", ""}, {"{\"a\":1} trailing", "{\"a\":1} trailing"}, {long_invalid, std::string(499, 'x')}}) {
    FixtureServer server;
    std::atomic<int> calls{0};
    server.server().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
      ++calls;
      res.set_content(c.body, "application/json");
    });
    log::Capture capture;
    const std::string url = server.url("/doc");
    auto doc = get_json_with_policy<Json>(url, fast_policy());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, ErrorKind::Json);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.contains(
        log::Level::Error,
        fmt::format("[net] JSON parse error from {}: {} (body: {})", url, doc.error().text, c.excerpt)));
  }
}

TEST_F(JsonGet, DeclaredLengthGuard) {
  // Valid JSON of exactly the limit: a value followed by whitespace.
  std::string at_limit(MAX_RESPONSE_SIZE, ' ');
  at_limit[0] = '1';
  fixture.server().Get("/at-limit", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(at_limit, "application/json");
  });
  // Declares one byte more and never sends a byte of it.
  fixture.server().Get("/over", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content_provider(MAX_RESPONSE_SIZE + 1, "application/json",
                             [&](std::size_t, std::size_t, httplib::DataSink&) {
                               fixture.hold();
                               return false;
                             });
  });
  auto ok = get_json_with_policy<Json>(fixture.url("/at-limit"), fast_policy());
  ASSERT_TRUE(ok) << ok.error().display();
  EXPECT_EQ(*ok, Json(1));

  log::Capture capture;
  const std::string url = fixture.url("/over");
  auto over = get_json_with_policy<Json>(url, fast_policy());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "Response too large (52428801 bytes, max 52428800 bytes): " + url);
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(capture.contains(log::Level::Error, "[net] Response from " + url +
                                                      " exceeds size limit: 52428801 bytes (max 52428800)"));
}

TEST_F(JsonGet, BodyStillArrivingAtTheRequestTimeoutIsRetried) {
  fixture.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content_provider(100, "application/json",
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0) return sink.write("[1,", 3);
                               fixture.hold();
                               return false;
                             });
  });
  log::Capture capture;
  const std::string url = fixture.url("/slow");
  auto doc = get_json_with_policy<Json>(url, fast_policy(2, milliseconds(300)));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind, ErrorKind::Http);
  EXPECT_TRUE(doc.error().http.timeout);
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(count_lines(capture, "[net] Failed to read response body from " + url + ": "), 2u);
}

TEST(JsonPost, SendsCompactJsonAndDecodesTheReply) {
  FixtureServer fixture;
  std::string content_type;
  fixture.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    content_type = req.get_header_value("Content-Type");
    res.set_content(req.body, "application/json");
  });
  const Json body = {{"hashes", {"a", "b"}}, {"algorithm", "sha1"}};
  auto reply = post_json_with_retry<Json>(fixture.url("/echo"), body);
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ(*reply, body);
  EXPECT_EQ(content_type, "application/json");
}

TEST(JsonPost, UnserialisableBodySendsNothing) {
  log::Capture capture;
  auto reply = post_json_with_retry<Json>("http://127.0.0.1:1/never", Json("\xFF"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::ApiError);
  EXPECT_TRUE(reply.error().text.starts_with("Failed to serialize POST body: ")) << reply.error().text;
  EXPECT_TRUE(capture.lines(LOG_TARGET).empty());
}

TEST(JsonPost, EveryAttemptOfAnUnreachableServerIsLogged) {
  log::Capture capture;
  const std::string url = fmt::format("http://127.0.0.1:{}/hash", closed_port());
  auto reply = post_json_with_retry<Json>(url, Json::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::Http);
  EXPECT_EQ(count_lines(capture, "[net] POST " + url + " connection error: "), 3u);
}

}  // namespace
}  // namespace corvane::base::net
