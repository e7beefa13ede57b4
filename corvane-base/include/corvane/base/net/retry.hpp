// SPDX-License-Identifier: MIT
// The retry loop every request form runs its attempts in: the policy, the
// failure classes and the back-off between attempts.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "corvane/base/error.hpp"

namespace corvane::base::net {

inline constexpr std::string_view LOG_TARGET = "corvane_base::net";

struct RetryPolicy {
  std::chrono::milliseconds base_delay{500};
  std::chrono::milliseconds max_delay{10'000};
  // Bounds each attempt as a whole, from connecting until the body has been read.
  std::chrono::milliseconds request_timeout{30'000};
  std::uint32_t max_attempts = 3;
  std::uint32_t rate_limit_multiplier = 4;
};

// The class of one failed attempt; the first three are retried.
enum class NetErrorKind : std::uint8_t {
  Transient,
  RateLimited,
  ServerError,
  ClientError,
  NotFound,
  ParseError,
  Cancelled,
};

std::string_view net_error_kind_name(NetErrorKind kind);
constexpr bool is_retryable(NetErrorKind kind) { return kind <= NetErrorKind::ServerError; }

NetErrorKind classify_http_error(const HttpError& error);
NetErrorKind classify_error_text(std::string_view message);
NetErrorKind classify_net_error(const LauncherError& error);

// The wait before retry number `n` (the first retry is 1). Deterministic: the
// jitter comes from `n`, not from a random source.
std::chrono::milliseconds retry_backoff_delay(const RetryPolicy& policy, std::uint32_t n,
                                              NetErrorKind last_kind);

// "544ms", "1.088s", "10s".
std::string format_short_duration(std::chrono::milliseconds duration);

// Logs the non-success status and returns the ApiError for it.
LauncherError http_status_error(std::uint16_t status, std::string_view url, std::string_view body_excerpt);
LauncherError response_too_large_error(std::uint64_t limit, std::string_view url);

namespace detail {

// The logging and waiting around the attempts of one `run_with_retry` call.
class RetryLoop {
 public:
  RetryLoop(std::string_view label, const RetryPolicy& policy) : label_(label), policy_(policy) {}

  LauncherError no_attempts() const;
  // Waits before attempt `index` (0-based) when it is a retry.
  void before_attempt(std::uint32_t index) const;
  // Logs the failure of attempt `index`; true when another attempt follows.
  bool after_failure(std::uint32_t index, const LauncherError& error);

 private:
  std::string_view label_;
  const RetryPolicy& policy_;
  NetErrorKind last_kind_ = NetErrorKind::Transient;
};

}  // namespace detail

// Runs `attempt` (no arguments, returns a Result<T>) until it succeeds, fails
// with a kind that is not retried, or the policy's attempts are used up. The
// error of the attempt that ended the loop is returned.
template <class F>
auto run_with_retry(std::string_view label, const RetryPolicy& policy, F&& attempt)
    -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  detail::RetryLoop loop(label, policy);
  if (policy.max_attempts == 0) return R(std::unexpected(loop.no_attempts()));
  for (std::uint32_t index = 0;; ++index) {
    loop.before_attempt(index);
    R result = attempt();
    if (result.has_value() || !loop.after_failure(index, result.error())) return result;
  }
}

}  // namespace corvane::base::net

template <>
struct fmt::formatter<corvane::base::net::NetErrorKind> : fmt::formatter<std::string_view> {
  auto format(corvane::base::net::NetErrorKind kind, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(corvane::base::net::net_error_kind_name(kind), ctx);
  }
};
