// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/request.hpp"

#include <algorithm>
#include <charconv>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/catalog/curseforge/key.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::catalog::curseforge {

namespace {

using base::HttpError;
using base::LauncherError;
using base::net::HttpRequest;
using base::net::HttpResponse;
using base::net::NetErrorKind;

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

// A header value may hold tabs and any byte but the other control bytes and DEL.
bool valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b != 0x7F);
  });
}

AttemptFailure permanent_failure(std::string message) {
  AttemptFailure failure = AttemptFailure::of(std::move(message));
  failure.permanent = true;
  return failure;
}

std::optional<std::chrono::seconds> parse_retry_after(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::uint64_t seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Only the delay-seconds form; an HTTP date leaves the wait to the back-off.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return std::chrono::seconds(std::min<std::uint64_t>(seconds, MAX_RETRY_AFTER.count()));
}

std::string trimmed_base(std::string_view key) {
  std::string base = settings::endpoint_address(key);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::string api_base() { return trimmed_base(base::endpoints::kCurseForgeApi); }

std::string cdn_base() { return trimmed_base(base::endpoints::kCurseForgeCdn) + "/"; }

std::string status_line(std::uint16_t status) {
  const std::string_view phrase = reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

HttpRequest get_request(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

HttpRequest post_json_request(std::string url, std::string json_body) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {"Content-Type: application/json"};
  request.body = std::move(json_body);
  return request;
}

std::expected<HttpResponse, AttemptFailure> send(const HttpRequest& request) {
  const std::string& key = curseforge_api_key();
  if (key.empty()) {
    return std::unexpected(
        permanent_failure("CurseForge API key is not configured (set CURSEFORGE_API_KEY)"));
  }
  // The key itself never goes into a message.
  if (!valid_header_value(key)) {
    return std::unexpected(
        permanent_failure("builder error: the CurseForge API key is not a valid header value"));
  }
  HttpRequest keyed = request;
  keyed.headers.push_back("x-api-key: " + key);
  auto response = base::net::shared_http_client().send(keyed);
  if (!response) return std::unexpected(AttemptFailure::of(std::move(response.error())));
  return std::move(*response);
}

std::expected<std::string, AttemptFailure> read_body(HttpResponse& response) {
  const std::uint64_t limit = base::net::MAX_RESPONSE_SIZE;
  const auto too_large = [limit] {
    return permanent_failure(fmt::format("response body exceeds {} bytes", limit));
  };
  if (const auto declared = response.content_length(); declared && *declared > limit) {
    return std::unexpected(too_large());
  }
  std::string raw;
  for (;;) {
    auto chunk = response.next_chunk();
    if (!chunk) return std::unexpected(AttemptFailure::of(std::move(chunk.error())));
    if (chunk->empty()) break;
    if (raw.size() + chunk->size() > limit) return std::unexpected(too_large());
    raw += *chunk;
  }
  return base::net::decode_body_text(std::move(raw), response.header("Content-Type").value_or(""));
}

std::string body_excerpt(HttpResponse& response, std::size_t max_bytes) {
  // A few bytes past the excerpt are read so a character cut by the read
  // does not shorten it.
  const std::string body = response.read_text(max_bytes + 3).value_or(std::string());
  return std::string(base::net::utf8_prefix(body, max_bytes));
}

AttemptFailure status_failure(const HttpResponse& response, std::string_view url) {
  const std::uint16_t status = response.status();
  const std::string_view kind = status >= 500 ? "server error" : status >= 400 ? "client error" : "status";
  return AttemptFailure{
      .error = HttpError{.message =
                             fmt::format("HTTP status {} ({}) for url ({})", kind, status_line(status), url),
                         .status = status},
      .retry_after =
          status == 429 || status == 503 ? parse_retry_after(response.header("Retry-After")) : std::nullopt};
}

Attempt<nlohmann::json> read_json_value(HttpResponse& response, std::string_view url) {
  if (!response.is_success()) return std::unexpected(status_failure(response, url));
  auto text = read_body(response);
  if (!text) return std::unexpected(std::move(text.error()));
  auto value = decode<nlohmann::json>(*text);
  if (!value) return std::unexpected(AttemptFailure::of("error decoding response body: " + value.error()));
  return std::move(*value);
}

base::Result<nlohmann::json> get_json_value_with_retry(std::string_view label, const std::string& url) {
  return with_retry(label, [&]() -> Attempt<nlohmann::json> {
    auto response = send(get_request(url));
    if (!response) return std::unexpected(std::move(response.error()));
    return read_json_value(*response, url);
  });
}

std::chrono::milliseconds retry_wait(std::uint32_t index, NetErrorKind last_kind,
                                     std::optional<std::chrono::seconds> retry_after) {
  const auto backoff = base::net::retry_backoff_delay(RETRY_POLICY, index, last_kind);
  if (!retry_after) return backoff;
  return std::max<std::chrono::milliseconds>(backoff, *retry_after);
}

namespace detail {

std::optional<LauncherError> missing_key_error() {
  if (!curseforge_api_key().empty()) return std::nullopt;
  return LauncherError::api_error("CurseForge API key is not configured (set CURSEFORGE_API_KEY)");
}

LauncherError get_json_failure(std::string_view url, AttemptFailure failure, bool sent) {
  if (sent) {
    base::log::warn(LOG_TARGET, "[net] Failed to read CurseForge response body: {}", failure.error.message);
    if (failure.permanent)
      return LauncherError::api_error(fmt::format("CurseForge API {}", failure.error.message));
    return LauncherError::http_error(std::move(failure.error));
  }
  base::log::error(LOG_TARGET, "CurseForge API request failed for {}: {}", url, failure.error.message);
  return LauncherError::api_error(fmt::format("CurseForge API request failed: {}", failure.error.message));
}

LauncherError get_json_status_error(HttpResponse& response, std::string_view url) {
  const std::string status = status_line(response.status());
  const std::string excerpt = body_excerpt(response, LOG_EXCERPT_BYTES);
  base::log::error(LOG_TARGET, "CurseForge API HTTP {}: {} (URL: {})", status, excerpt, url);
  return LauncherError::api_error(fmt::format("CurseForge API returned HTTP {}: {}", status,
                                              base::net::utf8_prefix(excerpt, ERROR_EXCERPT_BYTES)));
}

LauncherError get_json_decode_error(std::string_view url, std::string message, std::string_view body) {
  base::log::error(LOG_TARGET, "Failed to parse CurseForge JSON: {}", message);
  base::log::debug(LOG_TARGET, "Response body (first 500 chars): {}",
                   base::net::utf8_prefix(body, base::net::JSON_EXCERPT_BYTES));
  return LauncherError::api_error(
      fmt::format("Invalid JSON from CurseForge API: {} (URL: {})", message, url));
}

void RetryLoop::before_attempt(std::uint32_t index) const {
  if (index == 0) return;
  const auto wait = retry_wait(index, last_kind_, retry_after_);
  base::log::info(LOG_TARGET, "[net] Retrying CF API '{}' (attempt {}/{}) after {}", label_, index + 1,
                  RETRY_POLICY.max_attempts, base::net::format_short_duration(wait));
  base::rt::sleep_for(wait);
}

bool RetryLoop::after_failure(std::uint32_t index, const AttemptFailure& failure) {
  if (failure.permanent) return false;
  const NetErrorKind kind = base::net::classify_http_error(failure.error);
  if (!base::net::is_retryable(kind) || index + 1 >= RETRY_POLICY.max_attempts) return false;
  base::log::warn(LOG_TARGET, "[net] CF API '{}' attempt {}/{} ({}): {}", label_, index + 1,
                  RETRY_POLICY.max_attempts, kind, failure.error.message);
  last_kind_ = kind;
  retry_after_ = failure.retry_after;
  return true;
}

LauncherError RetryLoop::final_error(const AttemptFailure& failure) const {
  return LauncherError::api_error(
      fmt::format("CurseForge API '{}' failed: {}", label_, failure.error.message));
}

}  // namespace detail

}  // namespace corvane::catalog::curseforge
