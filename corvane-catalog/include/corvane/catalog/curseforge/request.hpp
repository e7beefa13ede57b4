// SPDX-License-Identifier: MIT
// How every CurseForge request starts and ends: the API and file-CDN base
// addresses (endpoint settings), the key header, bounded body reads, the
// status check with a bounded excerpt, and the retry loop with operation
// labels that the uncached lookups run their attempts in.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/net.hpp"

namespace corvane::catalog::curseforge {

inline constexpr std::string_view LOG_TARGET = "corvane_catalog::curseforge";
// Bytes of a failed reply's body that go into an error text.
inline constexpr std::size_t ERROR_EXCERPT_BYTES = 200;
// Bytes of a reply's body that go into a warning or error line.
inline constexpr std::size_t LOG_EXCERPT_BYTES = 300;

// The API base (its "/v1" path, no trailing slash) and the file CDN's root
// (ending in "/"), from their endpoint settings.
std::string api_base();
std::string cdn_base();

// "404 Not Found"; "599 <unknown status code>" for a code without a phrase.
std::string status_line(std::uint16_t status);

// The failure of one attempt: the HTTP client's error, and what the reply
// said about waiting (Retry-After in seconds). A permanent failure (no key, a
// body over the size limit) ends the loop whatever its class.
struct AttemptFailure {
  base::HttpError error;
  std::optional<std::chrono::seconds> retry_after = std::nullopt;
  bool permanent = false;

  static AttemptFailure of(base::HttpError error) { return AttemptFailure{.error = std::move(error)}; }
  static AttemptFailure of(std::string message) {
    return of(base::HttpError{.message = std::move(message), .status = std::nullopt});
  }
};
template <class T>
using Attempt = std::expected<T, AttemptFailure>;

// A request with the key header. Sending fails without touching the network
// when no key is configured or the key is not a valid header value.
base::net::HttpRequest get_request(std::string url);
base::net::HttpRequest post_json_request(std::string url, std::string json_body);
std::expected<base::net::HttpResponse, AttemptFailure> send(const base::net::HttpRequest& request);

// The whole body as text, at most `base::net::MAX_RESPONSE_SIZE` bytes.
std::expected<std::string, AttemptFailure> read_body(base::net::HttpResponse& response);
// The first `max_bytes` of the body, cut on a character boundary; empty when
// the body cannot be read.
std::string body_excerpt(base::net::HttpResponse& response, std::size_t max_bytes);
// The client-style error of a reply with a failing status, with its Retry-After.
AttemptFailure status_failure(const base::net::HttpResponse& response, std::string_view url);

// The body of a 2xx reply as one generic JSON value. A failing status fails
// the attempt with its status error; an unreadable or undecodable body fails
// it like a transport failure, so the loop tries again.
Attempt<nlohmann::json> read_json_value(base::net::HttpResponse& response, std::string_view url);

// Reads a reply body as one JSON document of T.
template <class T>
std::expected<T, std::string> decode(std::string_view text) {
  return base::codec::from_json<T>(text);
}

namespace detail {
base::LauncherError get_json_failure(std::string_view url, AttemptFailure failure, bool sent);
base::LauncherError get_json_status_error(base::net::HttpResponse& response, std::string_view url);
base::LauncherError get_json_decode_error(std::string_view url, std::string message, std::string_view body);
std::optional<base::LauncherError> missing_key_error();

// The waits and log lines around the attempts of one `with_retry` call.
class RetryLoop {
 public:
  explicit RetryLoop(std::string_view label) : label_(label) {}
  void before_attempt(std::uint32_t index) const;
  // True when another attempt follows.
  bool after_failure(std::uint32_t index, const AttemptFailure& failure);
  base::LauncherError final_error(const AttemptFailure& failure) const;

 private:
  std::string_view label_;
  base::net::NetErrorKind last_kind_ = base::net::NetErrorKind::Transient;
  std::optional<std::chrono::seconds> retry_after_;
};
}  // namespace detail

// The policy of the loop: 500 ms base, 10 s at most, 3 attempts, 4 times the
// wait after a rate-limit answer.
inline constexpr base::net::RetryPolicy RETRY_POLICY{.base_delay = std::chrono::milliseconds(500),
                                                     .max_delay = std::chrono::milliseconds(10'000),
                                                     .request_timeout = std::chrono::milliseconds(30'000),
                                                     .max_attempts = 3,
                                                     .rate_limit_multiplier = 4};
// The longest Retry-After the loop honours.
inline constexpr std::chrono::seconds MAX_RETRY_AFTER{60};

// The wait before attempt `index` (1 or 2): the back-off of the latest
// failure's class, or the reply's Retry-After when that is longer.
std::chrono::milliseconds retry_wait(std::uint32_t index, base::net::NetErrorKind last_kind,
                                     std::optional<std::chrono::seconds> retry_after);

// Runs `attempt` (returns Attempt<T>) at most three times; transport
// failures, unreadable bodies, 429 and 5xx are retried. The final failure is
// ApiError "CurseForge API '{label}' failed: {text}".
template <class F>
auto with_retry(std::string_view label, F&& attempt)
    -> base::Result<typename std::invoke_result_t<F&>::value_type> {
  if (auto missing = detail::missing_key_error()) return std::unexpected(std::move(*missing));
  detail::RetryLoop loop(label);
  for (std::uint32_t index = 0;; ++index) {
    loop.before_attempt(index);
    auto result = attempt();
    if (result) return std::move(*result);
    if (!loop.after_failure(index, result.error())) return std::unexpected(loop.final_error(result.error()));
  }
}

// GET through the retry loop of a reply read as one generic JSON value.
base::Result<nlohmann::json> get_json_value_with_retry(std::string_view label, const std::string& url);

// GET of one reply record: transport failure, failing status (no retry) and
// undecodable body each give an ApiError naming the catalogue.
template <class T>
base::Result<T> get_json(const std::string& url) {
  auto response = send(get_request(url));
  if (!response) return std::unexpected(detail::get_json_failure(url, std::move(response.error()), false));
  if (!response->is_success()) return std::unexpected(detail::get_json_status_error(*response, url));
  auto text = read_body(*response);
  if (!text) return std::unexpected(detail::get_json_failure(url, std::move(text.error()), true));
  auto decoded = decode<T>(*text);
  if (!decoded) return std::unexpected(detail::get_json_decode_error(url, std::move(decoded.error()), *text));
  return std::move(*decoded);
}

}  // namespace corvane::catalog::curseforge
