// SPDX-License-Identifier: MIT
// The shared HTTP client's request forms: typed JSON GET and POST, whole
// bodies as bytes or text, and downloads into a file. Each form runs its
// attempts inside `run_with_retry`.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/base/net/retry.hpp"

namespace corvane::base::net {

// The largest declared body length a JSON response may have.
inline constexpr std::uint64_t MAX_RESPONSE_SIZE = 50ull * 1024 * 1024;
// The largest body a download may write, declared or counted.
inline constexpr std::uint64_t MAX_DOWNLOAD_SIZE = 2ull * 1024 * 1024 * 1024;
// Bytes of a failed response's body that go into its status error.
inline constexpr std::size_t STATUS_EXCERPT_BYTES = 300;
// Bytes of an undecodable body that go into the parse-error log line.
inline constexpr std::size_t JSON_EXCERPT_BYTES = 500;

// The policy of `get_response`: a quick answer or none.
inline constexpr RetryPolicy SHORT_POLICY{.base_delay = std::chrono::milliseconds(300),
                                          .max_delay = std::chrono::milliseconds(5'000),
                                          .request_timeout = std::chrono::milliseconds(10'000),
                                          .max_attempts = 2,
                                          .rate_limit_multiplier = 3};

// How a response type is read from JSON text:
//   static std::expected<T, std::string> decode(std::string_view text);
// The whole text must be one value (whitespace may follow) nested at most 128
// levels deep; the error is the reader's text.
template <class T, class = void>
struct JsonBody;

// How a request body is written as compact JSON text:
//   static std::expected<std::string, std::string> encode(const T& value);
template <class T, class = void>
struct JsonEncode;

template <>
struct JsonBody<nlohmann::json> {
  static std::expected<nlohmann::json, std::string> decode(std::string_view text);
};

template <>
struct JsonEncode<nlohmann::json> {
  static std::expected<std::string, std::string> encode(const nlohmann::json& value);
};

namespace detail {

// Sends a JSON request, logging "[net] {method} {url} connection error: {}"
// when it cannot be sent.
Result<HttpResponse> send_json_request(HttpRequest request);
LauncherError status_error_with_excerpt(HttpResponse& response, std::string_view url);
LauncherError json_too_large_error(std::uint64_t declared, std::string_view url);
LauncherError json_body_read_error(HttpError error, std::string_view url);
LauncherError json_decode_error(std::string message, std::string_view body, std::string_view url);

}  // namespace detail

// Checks the status and the declared length, reads the body and decodes it.
template <class T>
Result<T> read_json_response(HttpResponse response, std::string_view url) {
  if (!response.is_success()) return std::unexpected(detail::status_error_with_excerpt(response, url));
  if (const auto declared = response.content_length(); declared && *declared > MAX_RESPONSE_SIZE) {
    return std::unexpected(detail::json_too_large_error(*declared, url));
  }
  auto text = response.read_text();
  if (!text) return std::unexpected(detail::json_body_read_error(std::move(text.error()), url));
  auto decoded = JsonBody<T>::decode(*text);
  if (!decoded) return std::unexpected(detail::json_decode_error(std::move(decoded.error()), *text, url));
  return std::move(*decoded);
}

template <class T>
Result<T> get_json_with_policy(std::string_view url, RetryPolicy policy) {
  const std::string owned(url);
  const auto timeout = policy.request_timeout;
  return run_with_retry(owned, policy, [&]() -> Result<T> {
    HttpRequest request;
    request.url = owned;
    request.timeout = timeout;
    auto response = detail::send_json_request(std::move(request));
    if (!response) return std::unexpected(std::move(response.error()));
    return read_json_response<T>(std::move(*response), owned);
  });
}

template <class T>
Result<T> get_json_with_retry(std::string_view url) {
  return get_json_with_policy<T>(url, RetryPolicy{});
}

// POSTs `body` as JSON and decodes the reply as T.
template <class T, class Body>
Result<T> post_json_with_retry(std::string_view url, const Body& body) {
  auto encoded = JsonEncode<Body>::encode(body);
  if (!encoded) {
    return std::unexpected(
        LauncherError::api_error(fmt::format("Failed to serialize POST body: {}", encoded.error())));
  }
  const std::string owned(url);
  const RetryPolicy policy;
  return run_with_retry(owned, policy, [&]() -> Result<T> {
    HttpRequest request;
    request.method = "POST";
    request.url = owned;
    request.headers = {"Content-Type: application/json"};
    request.body = *encoded;
    request.timeout = policy.request_timeout;
    auto response = detail::send_json_request(std::move(request));
    if (!response) return std::unexpected(std::move(response.error()));
    return read_json_response<T>(std::move(*response), owned);
  });
}

Result<std::vector<std::uint8_t>> get_bytes_with_retry(std::string_view url);
Result<std::string> get_response_with_retry(std::string_view url, RetryPolicy policy);
Result<std::string> get_response(std::string_view url);

// Streams the body into `dest` (created or truncated; its folder must exist)
// and answers the number of bytes written. Each wait for the head and for
// every next piece of the body is limited to the policy's request time-out.
// After a final failure `dest` is removed. `max_size` bounds the declared and
// the received length.
Result<std::uint64_t> download_to_file_with_retry(std::string_view url, const std::filesystem::path& dest,
                                                  const RetryPolicy& policy = RetryPolicy{},
                                                  std::uint64_t max_size = MAX_DOWNLOAD_SIZE);

}  // namespace corvane::base::net
