// SPDX-License-Identifier: MIT
#include "corvane/base/net/retry.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/cancellation.hpp"

namespace corvane::base::net {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMax / a) return kMax;
  return a * b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; }

std::uint64_t whole_millis(std::chrono::milliseconds d) {
  return d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
}

NetErrorKind classify_status(unsigned status) {
  if (status == 404) return NetErrorKind::NotFound;
  if (status == 429) return NetErrorKind::RateLimited;
  if (status >= 400 && status <= 499) return NetErrorKind::ClientError;
  if (status >= 500 && status <= 599) return NetErrorKind::ServerError;
  return NetErrorKind::Transient;
}

// Lower-cases for the phrase tests below. Besides ASCII, the only character
// whose lower case is plain ASCII is the Kelvin sign (U+212A, lower case "k");
// every other non-ASCII letter lower-cases to non-ASCII text and so cannot
// complete one of the ASCII phrases either way.
std::string lower_for_matching(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out.push_back('k');
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

}  // namespace

std::string_view net_error_kind_name(NetErrorKind kind) {
  static constexpr std::array<std::string_view, 7> names = {
      "Transient", "RateLimited", "ServerError", "ClientError", "NotFound", "ParseError", "Cancelled"};
  return names.at(static_cast<std::size_t>(kind));
}

NetErrorKind classify_http_error(const HttpError& error) {
  if (error.status) return classify_status(*error.status);
  return NetErrorKind::Transient;
}

NetErrorKind classify_error_text(std::string_view message) {
  const std::string text = lower_for_matching(message);
  if (contains_any(text, {"cancelled", "canceled"})) return NetErrorKind::Cancelled;
  if (auto at = text.find("http "); at != std::string::npos) {
    const std::size_t start = at + 5;
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - start == 3) {
      const unsigned status = static_cast<unsigned>((text[start] - '0') * 100 + (text[start + 1] - '0') * 10 +
                                                    (text[start + 2] - '0'));
      return classify_status(status);
    }
  }
  if (contains_any(
          text, {"timeout", "connection reset", "broken pipe", "unexpected eof", "connection failed",
                 "error sending request", "stream error", "connection refused", "stalled", "incomplete"})) {
    return NetErrorKind::Transient;
  }
  if (contains_any(text, {"429", "rate limit"})) return NetErrorKind::RateLimited;
  if (contains_any(text, {"service unavailable", "no available server", "bad gateway", "server error"})) {
    return NetErrorKind::ServerError;
  }
  return NetErrorKind::ClientError;
}

NetErrorKind classify_net_error(const LauncherError& error) {
  switch (error.kind) {
    case ErrorKind::Http: return classify_http_error(error.http);
    case ErrorKind::Json: return NetErrorKind::ParseError;
    case ErrorKind::DownloadFailed:
    case ErrorKind::ApiError: return classify_error_text(error.text);
    case ErrorKind::OperationCancelled: return NetErrorKind::Cancelled;
    default: return NetErrorKind::ClientError;
  }
}

std::chrono::milliseconds retry_backoff_delay(const RetryPolicy& policy, std::uint32_t n,
                                              NetErrorKind last_kind) {
  if (n == 0) return std::chrono::milliseconds(0);
  const std::uint32_t doublings = std::min<std::uint32_t>(n - 1, 6);
  std::uint64_t d = saturating_mul(whole_millis(policy.base_delay), std::uint64_t{1} << doublings);
  if (last_kind == NetErrorKind::RateLimited) d = saturating_mul(d, policy.rate_limit_multiplier);
  if (const std::uint64_t q = d / 4; q != 0) {
    d = saturating_add(d - q, saturating_mul(n, 7919) % (2 * q));
  }
  d = std::min(d, whole_millis(policy.max_delay));
  // Every value here fits: it is at most max_delay, itself a millisecond count.
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(d));
}

std::string format_short_duration(std::chrono::milliseconds duration) {
  const std::uint64_t ms = whole_millis(duration);
  if (ms < 1000) return fmt::format("{}ms", ms);
  std::string text = fmt::format("{}", ms / 1000);
  if (const std::uint64_t frac = ms % 1000; frac != 0) {
    std::string digits = fmt::format("{:03}", frac);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text + "s";
}

LauncherError http_status_error(std::uint16_t status, std::string_view url, std::string_view body_excerpt) {
  if (status == 404) {
    log::debug(LOG_TARGET, "[net] HTTP 404 Not Found: {}", url);
    return LauncherError::api_error(fmt::format("HTTP 404: {}", url));
  }
  if (status == 429) {
    log::warn(LOG_TARGET, "[net] HTTP 429 Rate Limited: {}", url);
    return LauncherError::api_error(fmt::format("HTTP 429 Rate Limited: {}", url));
  }
  if (status >= 500 && status <= 599) {
    log::error(LOG_TARGET, "[net] HTTP {} Server Error: {} \u2014 {}", status, url, body_excerpt);
  } else {
    log::warn(LOG_TARGET, "[net] HTTP {} Client Error: {} \u2014 {}", status, url, body_excerpt);
  }
  return LauncherError::api_error(fmt::format("HTTP {}: {} \u2014 {}", status, url, body_excerpt));
}

LauncherError response_too_large_error(std::uint64_t limit, std::string_view url) {
  return LauncherError::api_error(fmt::format("Response too large (max {} bytes): {}", limit, url));
}

namespace detail {

LauncherError RetryLoop::no_attempts() const {
  return LauncherError::api_error(fmt::format("'{}' failed after all attempts", label_));
}

void RetryLoop::before_attempt(std::uint32_t index) const {
  if (index == 0) return;
  const auto delay = retry_backoff_delay(policy_, index, last_kind_);
  if (delay.count() == 0) return;
  log::info(LOG_TARGET, "[net] Retrying '{}' (attempt {}/{}) after {}{}", label_, index + 1,
            policy_.max_attempts, format_short_duration(delay),
            last_kind_ == NetErrorKind::RateLimited ? " (rate limited)" : "");
  rt::sleep_for(delay);
}

bool RetryLoop::after_failure(std::uint32_t index, const LauncherError& error) {
  const NetErrorKind kind = classify_net_error(error);
  const std::uint32_t attempts = policy_.max_attempts;
  if (is_retryable(kind)) {
    if (index + 1 < attempts) {
      log::warn(LOG_TARGET, "[net] '{}' attempt {}/{} failed ({}): {}", label_, index + 1, attempts, kind,
                error.display());
      last_kind_ = kind;
      return true;
    }
    log::error(LOG_TARGET, "[net] '{}' failed after {} attempts: {}", label_, attempts, error.display());
  } else if (kind == NetErrorKind::NotFound) {
    log::debug(LOG_TARGET, "[net] '{}' not found: {}", label_, error.display());
  } else {
    log::warn(LOG_TARGET, "[net] '{}' non-retryable error ({}): {}", label_, kind, error.display());
  }
  return false;
}

}  // namespace detail

}  // namespace corvane::base::net
