// SPDX-License-Identifier: MIT
#include "http_reader.hpp"

#include <gtest/gtest.h>

namespace corvane::platform::shell::http {
namespace {

constexpr std::string_view kRequest =
    "\r\nPOST /ipc/plugin%3Awindow%7Cminimize?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\n"
    "content-length: 2\r\nCookie:  a=b \r\n\r\n{}";

TEST(HeadScanner, FindsTheHeadHoweverItsBytesArrive) {
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, kRequest.size()}) {
    HeadScanner scanner(1024);
    HeadScanner::State state = HeadScanner::State::incomplete;
    std::size_t given = 0;
    while (state == HeadScanner::State::incomplete && given < kRequest.size()) {
      given = std::min(given + step, kRequest.size());
      state = scanner.scan(kRequest.substr(0, given));
    }
    ASSERT_EQ(state, HeadScanner::State::complete) << step;
    EXPECT_EQ(scanner.head_begin(), 2u);  // the blank line before the request line
    EXPECT_EQ(kRequest.substr(scanner.head_end()), "{}");
  }
}

TEST(HeadScanner, RefusesHeadsPastTheLimit) {
  HeadScanner scanner(64);
  EXPECT_EQ(scanner.scan("GET / HTTP/1.1\r\nX: " + std::string(40, 'a')), HeadScanner::State::incomplete);
  EXPECT_EQ(scanner.scan("GET / HTTP/1.1\r\nX: " + std::string(60, 'a')), HeadScanner::State::too_large);
  HeadScanner blank(8);
  EXPECT_EQ(blank.scan(std::string(20, '\n')), HeadScanner::State::too_large);
}

TEST(ParseHead, ReadsRequestLineAndHeaders) {
  HeadScanner scanner(1024);
  ASSERT_EQ(scanner.scan(kRequest), HeadScanner::State::complete);
  auto head = parse_head(kRequest.substr(scanner.head_begin(), scanner.head_end() - scanner.head_begin()));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->method, "POST");
  EXPECT_EQ(head->raw_path(), "/ipc/plugin%3Awindow%7Cminimize");
  EXPECT_EQ(head->query(), "x=1");
  EXPECT_EQ(head->value("HOST"), "127.0.0.1:9");
  EXPECT_EQ(head->value("Cookie"), "a=b");
  EXPECT_FALSE(head->has("Origin"));
  EXPECT_TRUE(head->keep_alive());
  EXPECT_EQ(percent_decode(head->raw_path(), false), "/ipc/plugin:window|minimize");
  auto framing = body_framing(*head);
  ASSERT_TRUE(framing);
  EXPECT_EQ(framing->kind, BodyFraming::Kind::length);
  EXPECT_EQ(framing->length, 2u);
}

TEST(ParseHead, AnswersMalformedHeadsWithTheirStatus) {
  struct Case {
    std::string head;
    int status;  // 0: accepted
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", 0},
      {"GET / HTTP/1.0\n\n", 0},
      {"BREW / HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 400},
      {"GET /  HTTP/1.1\r\n\r\n", 400},
      {"GET HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nBad name: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", 400},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
  };
  for (const auto& c : cases) {
    auto head = parse_head(c.head);
    EXPECT_EQ(head ? 0 : head.error(), c.status) << c.head.substr(0, 40);
  }
  std::string many = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": y\r\n";
  EXPECT_EQ(parse_head(many + "\r\n").error(), 431);
}

TEST(ParseHead, KeepAliveFollowsVersionAndConnection) {
  struct Case {
    std::string_view head;
    bool keep;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: te, close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_head(c.head)->keep_alive(), c.keep) << c.head;
}

TEST(BodyFraming, LengthChunksAndContradictions) {
  struct Case {
    std::string_view head;
    int status;
    BodyFraming::Kind kind;
    std::uint64_t length;
  };
  using K = BodyFraming::Kind;
  const Case cases[] = {
      {"POST / HTTP/1.1\r\n\r\n", 0, K::none, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 0, K::none, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 12\r\nContent-Length: 12\r\n\r\n", 0, K::length, 12},
      {"POST / HTTP/1.1\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n", 400, K::none, 0},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, K::none, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400, K::none, 0},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 0, K::chunked, 5},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501, K::none, 0},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501, K::none, 0},
  };
  for (const auto& c : cases) {
    auto framing = body_framing(*parse_head(c.head));
    EXPECT_EQ(framing ? 0 : framing.error(), c.status) << c.head;
    if (framing) {
      EXPECT_EQ(framing->kind, c.kind) << c.head;
      if (c.kind != K::none) {
        EXPECT_EQ(framing->length, c.length) << c.head;
      }
    }
  }
}

TEST(ChunkedDecoder, DecodesWhereverTheBytesAreSplit) {
  const std::string wire = "5;ext=1\r\nhello\r\n7\r\n, world\r\n0\r\nTrailer: x\r\n\r\nNEXT";
  for (std::size_t split = 0; split <= wire.size(); ++split) {
    ChunkedDecoder decoder;
    std::string body;
    std::size_t pos = 0;
    std::string in = wire.substr(0, split);
    auto state = decoder.feed(in, pos, body, 100);
    if (state == ChunkedDecoder::State::more) {
      in = wire;
      state = decoder.feed(in, pos, body, 100);
    }
    ASSERT_EQ(state, ChunkedDecoder::State::done) << split;
    EXPECT_EQ(body, "hello, world");
    EXPECT_EQ(wire.substr(pos), "NEXT");
  }
}

TEST(ChunkedDecoder, RefusesBadAndOversizedChunks) {
  struct Case {
    std::string_view wire;
    std::size_t limit;
    ChunkedDecoder::State state;
  };
  using S = ChunkedDecoder::State;
  const Case cases[] = {
      {"zz\r\n", 100, S::bad},
      {"5\r\nhelloXX", 100, S::bad},
      {"65\r\n", 100, S::too_large},
      {"40\r\nabc", 100, S::more},
      {"fffffffffffffffffff\r\n", 100, S::bad},
  };
  for (const auto& c : cases) {
    ChunkedDecoder decoder;
    std::string body;
    std::size_t pos = 0;
    EXPECT_EQ(decoder.feed(c.wire, pos, body, c.limit), c.state) << c.wire;
  }
  // The limit counts the whole body, not one chunk.
  ChunkedDecoder decoder;
  std::string body;
  std::size_t pos = 0;
  EXPECT_EQ(decoder.feed("3\r\nabc\r\n3\r\ndef\r\n", pos, body, 5), ChunkedDecoder::State::too_large);
}

TEST(PercentDecode, DecodesEscapesAndKeepsStrayPercents) {
  EXPECT_EQ(percent_decode("/ipc/echo%20", false), "/ipc/echo ");
  EXPECT_EQ(percent_decode("a%zzb%4", false), "a%zzb%4");
  EXPECT_EQ(percent_decode("a+b", false), "a+b");
  EXPECT_EQ(percent_decode("a+b", true), "a b");
  EXPECT_EQ(query_value("a=1&token=ab%63&token=x", "token"), "abc");
  EXPECT_EQ(query_value("flag&b=2", "flag"), "");
  EXPECT_EQ(query_value("a=1", "token"), std::nullopt);
}

}  // namespace
}  // namespace corvane::platform::shell::http
