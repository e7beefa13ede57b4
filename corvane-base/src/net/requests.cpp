// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <memory>

#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"

namespace corvane::base::net {

namespace detail {

Result<HttpResponse> send_json_request(HttpRequest request) {
  auto response = shared_http_client().send(request);
  if (!response) {
    log::warn(LOG_TARGET, "[net] {} {} connection error: {}", request.method, request.url,
              response.error().message);
    return std::unexpected(LauncherError::http_error(std::move(response.error())));
  }
  return std::move(*response);
}

LauncherError status_error_with_excerpt(HttpResponse& response, std::string_view url) {
  // A few bytes past the excerpt are read so that a character cut by the
  // read does not change the excerpt; an unreadable body counts as empty.
  const std::string body = response.read_text(STATUS_EXCERPT_BYTES + 3).value_or(std::string());
  return http_status_error(response.status(), url, utf8_prefix(body, STATUS_EXCERPT_BYTES));
}

LauncherError json_too_large_error(std::uint64_t declared, std::string_view url) {
  log::error(LOG_TARGET, "[net] Response from {} exceeds size limit: {} bytes (max {})", url, declared,
             MAX_RESPONSE_SIZE);
  return LauncherError::api_error(
      fmt::format("Response too large ({} bytes, max {} bytes): {}", declared, MAX_RESPONSE_SIZE, url));
}

LauncherError json_body_read_error(HttpError error, std::string_view url) {
  log::warn(LOG_TARGET, "[net] Failed to read response body from {}: {}", url, error.message);
  return LauncherError::http_error(std::move(error));
}

LauncherError json_decode_error(std::string message, std::string_view body, std::string_view url) {
  log::error(LOG_TARGET, "[net] JSON parse error from {}: {} (body: {})", url, message,
             utf8_prefix(body, JSON_EXCERPT_BYTES));
  return LauncherError::json(std::move(message));
}

}  // namespace detail

namespace {

// One GET attempt that reads the whole body of a success with `read`, logging
// which body (`what`) could not be read when it breaks off.
template <class Read>
auto fetch_whole(const std::string& url, std::chrono::milliseconds timeout, Read read, std::string_view what)
    -> Result<typename std::invoke_result_t<Read, HttpResponse&>::value_type> {
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  auto response = shared_http_client().send(request);
  if (!response) return std::unexpected(LauncherError::http_error(std::move(response.error())));
  if (!response->is_success()) return std::unexpected(http_status_error(response->status(), url, ""));
  auto body = read(*response);
  if (!body) {
    log::warn(LOG_TARGET, "[net] Failed to read {} from {}: {}", what, url, body.error().message);
    return std::unexpected(LauncherError::http_error(std::move(body.error())));
  }
  return std::move(*body);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

LauncherError file_error(const std::filesystem::path& path) {
  const int err = errno;
  if (err == 0)
    return LauncherError::io_error(IoErrorKind::WriteZero, "failed to write whole buffer: " + path.string());
  return LauncherError::from_errno(err, path.string());
}

// One download attempt. No request time-out: a long download is fine as long
// as it keeps moving, which the stall limit checks.
Result<std::uint64_t> download_attempt(const std::string& url, const std::filesystem::path& dest,
                                       std::chrono::milliseconds stall, std::uint64_t max_size) {
  HttpRequest request;
  request.url = url;
  request.stall_timeout = stall;
  auto response = shared_http_client().send(request);
  if (!response) {
    if (response.error().timeout && !response.error().connect) {
      return std::unexpected(LauncherError::download_failed(fmt::format("stalled: no answer from {}", url)));
    }
    return std::unexpected(LauncherError::http_error(std::move(response.error())));
  }
  if (!response->is_success()) return std::unexpected(http_status_error(response->status(), url, ""));
  if (const auto declared = response->content_length(); declared && *declared > max_size) {
    return std::unexpected(response_too_large_error(max_size, url));
  }
  errno = 0;
  File file(std::fopen(dest.c_str(), "wb"));
  if (!file) return std::unexpected(file_error(dest));
  std::uint64_t received = 0;
  for (;;) {
    auto piece = response->next_chunk();
    if (!piece) {
      if (piece.error().timeout) {
        return std::unexpected(
            LauncherError::download_failed(fmt::format("stalled at {} bytes: {}", received, url)));
      }
      return std::unexpected(LauncherError::http_error(std::move(piece.error())));
    }
    if (piece->empty()) break;
    received += piece->size();
    if (received > max_size) return std::unexpected(response_too_large_error(max_size, url));
    errno = 0;
    if (std::fwrite(piece->data(), 1, piece->size(), file.get()) != piece->size()) {
      return std::unexpected(file_error(dest));
    }
  }
  errno = 0;
  if (std::fflush(file.get()) != 0 || std::fclose(file.release()) != 0)
    return std::unexpected(file_error(dest));
  return received;
}

}  // namespace

Result<std::vector<std::uint8_t>> get_bytes_with_retry(std::string_view url) {
  const std::string owned(url);
  const RetryPolicy policy;
  return run_with_retry(owned, policy, [&] {
    return fetch_whole(
        owned, policy.request_timeout, [](HttpResponse& r) { return r.read_bytes(); }, "bytes");
  });
}

Result<std::string> get_response_with_retry(std::string_view url, RetryPolicy policy) {
  const std::string owned(url);
  return run_with_retry(owned, policy, [&] {
    return fetch_whole(
        owned, policy.request_timeout, [](HttpResponse& r) { return r.read_text(); }, "response");
  });
}

Result<std::string> get_response(std::string_view url) { return get_response_with_retry(url, SHORT_POLICY); }

Result<std::uint64_t> download_to_file_with_retry(std::string_view url, const std::filesystem::path& dest,
                                                  const RetryPolicy& policy, std::uint64_t max_size) {
  const std::string owned(url);
  auto written = run_with_retry(
      owned, policy, [&] { return download_attempt(owned, dest, policy.request_timeout, max_size); });
  if (!written) {
    // Whatever a failed attempt left there is incomplete; a file that was
    // there before the call was already replaced by the first attempt.
    std::error_code ignored;
    std::filesystem::remove(dest, ignored);
  }
  return written;
}

}  // namespace corvane::base::net
