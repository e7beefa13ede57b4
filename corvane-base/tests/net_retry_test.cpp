// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/net/retry.hpp"

namespace corvane::base::net {
namespace {

using std::chrono::milliseconds;
using Level = log::Level;

struct Line {
  Level level;
  std::string message;
  bool operator==(const Line&) const = default;
};

std::vector<Line> net_lines(const log::Capture& capture) {
  std::vector<Line> out;
  for (const auto& l : capture.lines(LOG_TARGET)) out.push_back({l.level, l.message});
  return out;
}

RetryPolicy fast_policy(std::uint32_t attempts = 3) {
  RetryPolicy p;
  p.base_delay = milliseconds(1);
  p.max_delay = milliseconds(5);
  p.max_attempts = attempts;
  return p;
}

TEST(RetryBackoff, DefaultPolicyDelays) {
  const RetryPolicy policy;
  struct Case {
    std::uint32_t n;
    std::int64_t transient_ms;
    std::int64_t rate_limited_ms;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0},
                                         {1, 544, 2419},
                                         {2, 1088, 4838},
                                         {3, 2257, 9757},
                                         {4, 4676, 10000},
                                         {5, 9595, 10000},
                                         {6, 10000, 10000},
                                         {40, 10000, 10000}}) {
    EXPECT_EQ(retry_backoff_delay(policy, c.n, NetErrorKind::Transient).count(), c.transient_ms) << c.n;
    EXPECT_EQ(retry_backoff_delay(policy, c.n, NetErrorKind::ServerError).count(), c.transient_ms) << c.n;
    EXPECT_EQ(retry_backoff_delay(policy, c.n, NetErrorKind::RateLimited).count(), c.rate_limited_ms) << c.n;
  }
}

TEST(RetryBackoff, SmallDelaysDoublingCapAndSaturation) {
  RetryPolicy policy;
  policy.base_delay = milliseconds(1);
  policy.max_delay = milliseconds(1'000'000);
  // Below 4 ms there is no jitter.
  EXPECT_EQ(retry_backoff_delay(policy, 1, NetErrorKind::Transient), milliseconds(1));
  // The doubling stops at 64: the seventh and eighth retries differ only by jitter (48 + jitter).
  EXPECT_EQ(retry_backoff_delay(policy, 7, NetErrorKind::Transient), milliseconds(48 + (7 * 7919) % 32));
  EXPECT_EQ(retry_backoff_delay(policy, 8, NetErrorKind::Transient), milliseconds(48 + (8 * 7919) % 32));

  // Sub-millisecond parts of the base are dropped.
  policy.base_delay = std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(1900));
  EXPECT_EQ(retry_backoff_delay(policy, 1, NetErrorKind::Transient), milliseconds(1));

  // Huge values saturate instead of wrapping and end at the cap.
  policy.base_delay = milliseconds::max();
  policy.max_delay = milliseconds(10'000);
  policy.rate_limit_multiplier = 1'000'000;
  EXPECT_EQ(retry_backoff_delay(policy, 7, NetErrorKind::RateLimited), milliseconds(10'000));
}

TEST(RetryBackoff, ShortPrintedForm) {
  for (const auto& [ms, text] : std::vector<std::pair<std::int64_t, std::string>>{{0, "0ms"},
                                                                                  {544, "544ms"},
                                                                                  {999, "999ms"},
                                                                                  {1000, "1s"},
                                                                                  {1088, "1.088s"},
                                                                                  {1500, "1.5s"},
                                                                                  {2419, "2.419s"},
                                                                                  {10000, "10s"},
                                                                                  {10010, "10.01s"}}) {
    EXPECT_EQ(format_short_duration(milliseconds(ms)), text);
  }
}

TEST(Classify, ErrorTexts) {
  struct Case {
    std::string text;
    NetErrorKind kind;
  };
  for (const Case& c : std::vector<Case>{
           {"Download CANCELLED by user", NetErrorKind::Cancelled},
           {"operation canceled", NetErrorKind::Cancelled},
           {"HTTP 404: https://x/y", NetErrorKind::NotFound},
           {"HTTP 429 Rate Limited: https://x", NetErrorKind::RateLimited},
           {"http 500 oops", NetErrorKind::ServerError},
           {"HTTP 418: https://x \u2014 teapot", NetErrorKind::ClientError},
           {"HTTP 302: https://x \u2014 ", NetErrorKind::Transient},
           // Four digits are no status: the phrase tests decide.
           {"HTTP 5000 stalled", NetErrorKind::Transient},
           {"HTTP 5000 whatever", NetErrorKind::ClientError},
           // Only the first "http " counts.
           {"http 12 then HTTP 503", NetErrorKind::ClientError},
           {"Connection refused (os error 111)", NetErrorKind::Transient},
           {"gateway timeout", NetErrorKind::Transient},
           {"stalled at 1000 bytes: https://x", NetErrorKind::Transient},
           {"BRO\u212AEN PIPE", NetErrorKind::Transient},
           {"saved as mod-429.jar", NetErrorKind::RateLimited},
           {"Rate Limit exceeded", NetErrorKind::RateLimited},
           {"Bad Gateway", NetErrorKind::ServerError},
           {"503 Service Unavailable", NetErrorKind::ServerError},
           {"Response too large (max 1000 bytes): https://x", NetErrorKind::ClientError},
           {"nothing matches", NetErrorKind::ClientError},
       }) {
    EXPECT_EQ(classify_error_text(c.text), c.kind) << c.text;
  }
}

TEST(Classify, LauncherErrorsAndHttpErrors) {
  auto status = [](std::uint16_t s) {
    HttpError e;
    e.status = s;
    return e;
  };
  EXPECT_EQ(classify_http_error(status(404)), NetErrorKind::NotFound);
  EXPECT_EQ(classify_http_error(status(429)), NetErrorKind::RateLimited);
  EXPECT_EQ(classify_http_error(status(400)), NetErrorKind::ClientError);
  EXPECT_EQ(classify_http_error(status(503)), NetErrorKind::ServerError);
  EXPECT_EQ(classify_http_error(status(304)), NetErrorKind::Transient);
  EXPECT_EQ(classify_http_error(HttpError{"reset", std::nullopt, false, false}), NetErrorKind::Transient);

  EXPECT_EQ(classify_net_error(LauncherError::http_error(status(418))), NetErrorKind::ClientError);
  EXPECT_EQ(classify_net_error(LauncherError::json("HTTP 503 timeout")), NetErrorKind::ParseError);
  EXPECT_EQ(classify_net_error(LauncherError::io_error(IoErrorKind::TimedOut, "timeout")),
            NetErrorKind::ClientError);
  EXPECT_EQ(classify_net_error(LauncherError::download_failed("HTTP 429 Rate Limited: https://x")),
            NetErrorKind::RateLimited);
  EXPECT_EQ(classify_net_error(LauncherError::api_error("HTTP 404: https://x")), NetErrorKind::NotFound);
  EXPECT_EQ(classify_net_error(LauncherError::operation_cancelled()), NetErrorKind::Cancelled);
  EXPECT_EQ(classify_net_error(LauncherError::not_found("timeout")), NetErrorKind::ClientError);
}

TEST(Classify, PrintedNamesAndRetryability) {
  const std::vector<std::pair<NetErrorKind, std::string>> kinds = {
      {NetErrorKind::Transient, "Transient"},     {NetErrorKind::RateLimited, "RateLimited"},
      {NetErrorKind::ServerError, "ServerError"}, {NetErrorKind::ClientError, "ClientError"},
      {NetErrorKind::NotFound, "NotFound"},       {NetErrorKind::ParseError, "ParseError"},
      {NetErrorKind::Cancelled, "Cancelled"}};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(fmt::format("{}", kinds[i].first), kinds[i].second);
    EXPECT_EQ(is_retryable(kinds[i].first), i <= 2) << kinds[i].second;
  }
}

TEST(StatusError, TextsAndLogLines) {
  struct Case {
    std::uint16_t status;
    std::string error_text;
    Level level;
    std::string log_line;
  };
  const std::string url = "https://api.example/x";
  for (const Case& c : std::vector<Case>{
           {404, "HTTP 404: " + url, Level::Debug, "[net] HTTP 404 Not Found: " + url},
           {429, "HTTP 429 Rate Limited: " + url, Level::Warn, "[net] HTTP 429 Rate Limited: " + url},
           {503, "HTTP 503: " + url + " \u2014 body", Level::Error,
            "[net] HTTP 503 Server Error: " + url + " \u2014 body"},
           {418, "HTTP 418: " + url + " \u2014 body", Level::Warn,
            "[net] HTTP 418 Client Error: " + url + " \u2014 body"},
           {302, "HTTP 302: " + url + " \u2014 body", Level::Warn,
            "[net] HTTP 302 Client Error: " + url + " \u2014 body"},
       }) {
    log::Capture capture;
    const LauncherError e = http_status_error(c.status, url, "body");
    EXPECT_EQ(e.kind, ErrorKind::ApiError);
    EXPECT_EQ(e.text, c.error_text);
    EXPECT_EQ(net_lines(capture), (std::vector<Line>{{c.level, c.log_line}}));
  }
  log::Capture capture;
  EXPECT_EQ(response_too_large_error(2147483648ull, url).text,
            "Response too large (max 2147483648 bytes): " + url);
  EXPECT_TRUE(net_lines(capture).empty());
}

// An attempt operation that fails with the given errors in turn, then succeeds.
struct Script {
  std::vector<LauncherError> failures;
  int calls = 0;
  Result<int> operator()() {
    const auto i = static_cast<std::size_t>(calls++);
    if (i < failures.size()) return std::unexpected(failures[i]);
    return 7;
  }
};

TEST(RunWithRetry, ThreeTransientFailuresUnderTheDefaultPolicy) {
  log::Capture capture;
  Script script{{LauncherError::download_failed("stalled: one"),
                 LauncherError::download_failed("stalled: two"),
                 LauncherError::download_failed("stalled: three"), LauncherError::download_failed("never")}};
  auto result = run_with_retry("job", RetryPolicy{}, std::ref(script));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "stalled: three");
  EXPECT_EQ(script.calls, 3);
  EXPECT_EQ(net_lines(capture),
            (std::vector<Line>{
                {Level::Warn, "[net] 'job' attempt 1/3 failed (Transient): Download failed: stalled: one"},
                {Level::Info, "[net] Retrying 'job' (attempt 2/3) after 544ms"},
                {Level::Warn, "[net] 'job' attempt 2/3 failed (Transient): Download failed: stalled: two"},
                {Level::Info, "[net] Retrying 'job' (attempt 3/3) after 1.088s"},
                {Level::Error, "[net] 'job' failed after 3 attempts: Download failed: stalled: three"},
            }));
}

TEST(RunWithRetry, AttemptCountsAndEndings) {
  struct Case {
    std::string name;
    std::uint32_t attempts;
    std::vector<LauncherError> failures;
    int expected_calls;
    bool succeeds;
    std::vector<Line> lines;
  };
  const auto http404 = LauncherError::api_error("HTTP 404: u");
  const auto http418 = LauncherError::api_error("HTTP 418: u \u2014 ");
  for (const Case& c : std::vector<Case>{
           {"no attempts", 0, {}, 0, false, {}},
           {"one attempt",
            1,
            {LauncherError::download_failed("stalled")},
            1,
            false,
            {{Level::Error, "[net] 'op' failed after 1 attempts: Download failed: stalled"}}},
           {"not found",
            3,
            {http404},
            1,
            false,
            {{Level::Debug, "[net] 'op' not found: API error: HTTP 404: u"}}},
           {"client error",
            3,
            {http418},
            1,
            false,
            {{Level::Warn, "[net] 'op' non-retryable error (ClientError): API error: HTTP 418: u \u2014 "}}},
           {"parse error",
            3,
            {LauncherError::json("bad")},
            1,
            false,
            {{Level::Warn, "[net] 'op' non-retryable error (ParseError): JSON parsing error: bad"}}},
           {"cancelled",
            3,
            {LauncherError::operation_cancelled()},
            1,
            false,
            {{Level::Warn, "[net] 'op' non-retryable error (Cancelled): Operation cancelled"}}},
           {"success after a server error",
            3,
            {LauncherError::api_error("HTTP 502: u \u2014 ")},
            2,
            true,
            {{Level::Warn, "[net] 'op' attempt 1/3 failed (ServerError): API error: HTTP 502: u \u2014 "},
             {Level::Info, "[net] Retrying 'op' (attempt 2/3) after 1ms"}}},
           {"rate limited waits longer",
            3,
            {LauncherError::api_error("HTTP 429 Rate Limited: u")},
            2,
            true,
            {{Level::Warn,
              "[net] 'op' attempt 1/3 failed (RateLimited): API error: HTTP 429 Rate Limited: u"},
             {Level::Info, "[net] Retrying 'op' (attempt 2/3) after 4ms (rate limited)"}}},
       }) {
    log::Capture capture;
    Script script{c.failures};
    auto result = run_with_retry("op", fast_policy(c.attempts), std::ref(script));
    EXPECT_EQ(script.calls, c.expected_calls) << c.name;
    EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
    if (c.attempts == 0) {
      EXPECT_EQ(result.error().text, "'op' failed after all attempts");
    } else if (!c.succeeds) {
      EXPECT_EQ(result.error().display(), c.failures.back().display()) << c.name;
    }
    EXPECT_EQ(net_lines(capture), c.lines) << c.name;
  }
}

TEST(RunWithRetry, ZeroDelayRetriesAreNotAnnounced) {
  log::Capture capture;
  RetryPolicy policy = fast_policy(2);
  policy.base_delay = milliseconds(0);
  Script script{{LauncherError::download_failed("stalled")}};
  EXPECT_TRUE(run_with_retry("op", policy, std::ref(script)));
  EXPECT_EQ(net_lines(capture),
            (std::vector<Line>{
                {Level::Warn, "[net] 'op' attempt 1/2 failed (Transient): Download failed: stalled"}}));
}

}  // namespace
}  // namespace corvane::base::net
