// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>

#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/testing/files.hpp"
#include "net_fixture.hpp"

namespace corvane::base::net {
namespace {

using corvane::testing::read_file;
using corvane::testing::TempDir;
using std::chrono::milliseconds;
using testing::FixtureServer;

// Tiny delays; every wait for the head or the next piece is 300 ms.
RetryPolicy fast_policy(std::uint32_t attempts = 3) {
  RetryPolicy p;
  p.base_delay = milliseconds(1);
  p.max_delay = milliseconds(5);
  p.request_timeout = milliseconds(300);
  p.max_attempts = attempts;
  return p;
}

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 % 251);
  return s;
}

class Download : public ::testing::Test {
 protected:
  // Sends `body` with a declared length, in pieces of at most 64 KiB.
  void serve_body(const std::string& path, std::string body) {
    fixture.server().Get(path, [this, body](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(body.data() + offset,
                                                   std::min<std::size_t>(length, 65536));
                               });
    });
  }

  std::filesystem::path dest() const { return dir.path() / "pack.zip"; }

  FixtureServer fixture;
  TempDir dir;
  std::atomic<int> hits{0};
};

TEST_F(Download, StreamsTheWholeBodyIntoTheFile) {
  const std::string body = pattern(3 * 1024 * 1024 + 17);
  serve_body("/file", body);
  {
    std::ofstream old(dest());
    old << "an older, longer file that must be replaced entirely" << std::string(4 * 1024 * 1024, 'z');
  }
  auto written = download_to_file_with_retry(fixture.url("/file"), dest(), fast_policy());
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(*written, body.size());
  EXPECT_EQ(read_file(dest()), body);
}

TEST_F(Download, ConnectionCutMidwayLeavesNoFile) {
  fixture.server().Get("/cut", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content_provider(10'000, "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return offset == 0 && sink.write(std::string(1000, 'a').data(), 1000);
                             });
  });
  for (bool existed : {false, true}) {
    if (existed) std::ofstream(dest()) << "previous content";
    const int before = hits;
    auto written = download_to_file_with_retry(fixture.url("/cut"), dest(), fast_policy());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ErrorKind::Http);
    EXPECT_EQ(hits - before, 3);
    EXPECT_FALSE(std::filesystem::exists(dest())) << existed;
  }
}

TEST_F(Download, StalledServersFailTheAttemptAndAreRetried) {
  const std::string url_head = fixture.url("/no-head");
  const std::string url_body = fixture.url("/stall-body");
  fixture.server().Get("/no-head", [&](const httplib::Request&, httplib::Response&) {
    ++hits;
    fixture.hold();
  });
  fixture.server().Get("/stall-body", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content_provider(5000, "application/octet-stream",
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0) return sink.write(std::string(1000, 'a').data(), 1000);
                               fixture.hold();
                               return false;
                             });
  });
  struct Case {
    std::string url;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{url_head, "stalled: no answer from " + url_head},
                                         {url_body, "stalled at 1000 bytes: " + url_body}}) {
    log::Capture capture;
    const int before = hits;
    auto written = download_to_file_with_retry(c.url, dest(), fast_policy(2));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ErrorKind::DownloadFailed);
    EXPECT_EQ(written.error().text, c.text);
    EXPECT_EQ(hits - before, 2);
    EXPECT_TRUE(capture.contains(log::Level::Warn, fmt::format("[net] '{}' attempt 1/2 failed (Transient): "
                                                               "Download failed: {}",
                                                               c.url, c.text)));
    EXPECT_FALSE(std::filesystem::exists(dest()));
  }
}

TEST_F(Download, RetryAfterAStallWritesTheFileFromItsBeginning) {
  const std::string body = pattern(5000);
  fixture.server().Get("/flaky", [&](const httplib::Request&, httplib::Response& res) {
    const bool first = hits++ == 0;
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               if (first && offset >= 1000) {
                                 fixture.hold();
                                 return false;
                               }
                               return sink.write(body.data() + offset, std::min<std::size_t>(length, 1000));
                             });
  });
  auto written = download_to_file_with_retry(fixture.url("/flaky"), dest(), fast_policy());
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(read_file(dest()), body);
}

TEST_F(Download, SizeLimitOnDeclaredAndReceivedLength) {
  constexpr std::uint64_t limit = 1000;
  serve_body("/exact", pattern(limit));
  serve_body("/declared-over", pattern(limit + 1));
  fixture.server().Get("/undeclared-over", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_chunked_content_provider("application/octet-stream",
                                     [](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset == 0)
                                         return sink.write(std::string(limit + 1, 'a').data(), limit + 1);
                                       sink.done();
                                       return true;
                                     });
  });
  auto exact = download_to_file_with_retry(fixture.url("/exact"), dest(), fast_policy(), limit);
  ASSERT_TRUE(exact) << exact.error().display();
  EXPECT_EQ(*exact, limit);
  for (const std::string path : {"/declared-over", "/undeclared-over"}) {
    const int before = hits;
    const std::string url = fixture.url(path);
    auto written = download_to_file_with_retry(url, dest(), fast_policy(), limit);
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error().text, "Response too large (max 1000 bytes): " + url);
    EXPECT_EQ(hits - before, 1) << path;
    EXPECT_FALSE(std::filesystem::exists(dest())) << path;
  }
}

TEST_F(Download, FailuresThatAreNotRetried) {
  fixture.server().Get("/missing", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.status = 404;
  });
  serve_body("/file", "content");
  std::ofstream(dest()) << "previous content";
  auto missing = download_to_file_with_retry(fixture.url("/missing"), dest(), fast_policy());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "HTTP 404: " + fixture.url("/missing"));
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(std::filesystem::exists(dest()));

  auto no_folder =
      download_to_file_with_retry(fixture.url("/file"), dir.path() / "absent" / "f", fast_policy());
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().kind, ErrorKind::Io);
  EXPECT_EQ(hits, 2);
}

TEST(WholeBody, BytesAndTextForms) {
  FixtureServer fixture;
  const std::string binary = pattern(70'000);
  std::atomic<int> unavailable_hits{0};
  fixture.server().Get("/bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(binary, "application/octet-stream");
  });
  fixture.server().Get("/latin1", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("<v>caf\xE9</v>", "text/xml; charset=ISO-8859-1");
  });
  fixture.server().Get("/busy", [&](const httplib::Request&, httplib::Response& res) {
    ++unavailable_hits;
    res.status = 503;
    res.set_content("not read", "text/plain");
  });
  auto bytes = get_bytes_with_retry(fixture.url("/bin"));
  ASSERT_TRUE(bytes) << bytes.error().display();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), binary);

  auto text = get_response_with_retry(fixture.url("/latin1"), fast_policy());
  ASSERT_TRUE(text) << text.error().display();
  EXPECT_EQ(*text, "<v>caf\xC3\xA9</v>");

  // The short policy: two attempts; the body of a failed status is not read.
  auto busy = get_response(fixture.url("/busy"));
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().text, "HTTP 503: " + fixture.url("/busy") + " \u2014 ");
  EXPECT_EQ(unavailable_hits, 2);
}

TEST(WholeBody, BrokenOffBodyIsLoggedAndRetried) {
  FixtureServer fixture;
  std::atomic<int> hits{0};
  fixture.server().Get("/cut", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content_provider(100, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      return offset == 0 && sink.write("partial", 7);
    });
  });
  const std::string url = fixture.url("/cut");
  log::Capture capture;
  auto text = get_response_with_retry(url, fast_policy(2));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind, ErrorKind::Http);
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(capture.any_contains("[net] Failed to read response from " + url + ": "));
}

}  // namespace
}  // namespace corvane::base::net
