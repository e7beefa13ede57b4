// SPDX-License-Identifier: MIT
// The process-wide HTTP client. A request is sent on the calling thread and
// its response is handed back as soon as the head has arrived; the body is
// then pulled piece by piece (or whole), so large downloads stream with
// bounded memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::base::net {

inline constexpr std::string_view DEFAULT_USER_AGENT = "VelmoraDev/corvane";

// Stores the user agent of the shared client. Only the first call counts, and
// only when it comes before the client's first use.
void set_user_agent(std::string_view text);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Extra header lines, "Name: value".
  std::vector<std::string> headers;
  // Sent as the request body when present.
  std::optional<std::string> body;
  // Bounds the whole exchange, from connecting until the body has been read;
  // zero sets no bound.
  std::chrono::milliseconds timeout{0};
  // Longest wait for the response head and then for each next piece of the
  // body, when shorter than the client's read time-out; zero keeps the client's.
  std::chrono::milliseconds stall_timeout{0};
  // False answers a redirect as it is, for requests whose target was checked
  // and must not be swapped for another.
  bool follow_redirects = true;
};

// A response whose head has arrived and whose body has not been read yet.
// It is read on the thread that sent the request (the transfer runs on that
// thread's connections). Dropping it before the end of the body closes its
// connection.
class HttpResponse {
 public:
  struct Transfer;

  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  std::uint16_t status() const;
  bool is_success() const { return status() >= 200 && status() <= 299; }
  // The last value of a header of the final response (names compare without case).
  std::optional<std::string_view> header(std::string_view name) const;
  // The body length the response declares, when it declares a valid one.
  std::optional<std::uint64_t> content_length() const;

  // The next piece of the body; an empty piece marks the end of the body.
  // A stall (no data within the read time-out) fails with `timeout` set.
  std::expected<std::string, HttpError> next_chunk();
  std::expected<std::vector<std::uint8_t>, HttpError> read_bytes();
  // The body as UTF-8 text, decoded by the charset the response declares
  // (UTF-8 when it declares none); undecodable bytes become U+FFFD. With
  // `max_bytes`, reading stops once that many raw bytes have arrived, which
  // is enough to decode the text's first `max_bytes - 3` bytes exactly.
  std::expected<std::string, HttpError> read_text(std::size_t max_bytes = std::string::npos);

 private:
  std::unique_ptr<Transfer> transfer_;
};

struct ClientSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{30'000};
  // Longest wait for the response to begin, then for each next piece of its body.
  std::chrono::milliseconds read_timeout{60'000};
  std::chrono::seconds tcp_keepalive{30};
  long max_idle_connections = 64;
};

// Safe to share between threads; connections are kept alive and reused.
class HttpClient {
 public:
  explicit HttpClient(ClientSettings settings);

  const ClientSettings& settings() const { return settings_; }
  // Sends the request and waits for the head of the final response
  // (redirects are followed). Failures before the head are sending failures.
  std::expected<HttpResponse, HttpError> send(const HttpRequest& request) const;

 private:
  ClientSettings settings_;
};

// The process-wide client, built on first use with the stored user agent.
const HttpClient& shared_http_client();

// The options every libcurl easy handle of the program starts from, so the
// shared client and the download engine follow one network policy: HTTP and
// HTTPS only, for the first request and for every redirect (a server must
// not send us to file://, ftp:// or any other scheme), at most 10 redirects,
// the settings' user agent and TCP keep-alive, and no signals. `easy` is a
// CURL handle (libcurl declares CURL as void).
void apply_curl_defaults(void* easy, const ClientSettings& settings);

// Decodes raw body bytes as the charset named in a Content-Type value.
std::string decode_body_text(std::string raw, std::string_view content_type);

// The longest prefix of at most `max_bytes` bytes that does not split a UTF-8
// sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace corvane::base::net
