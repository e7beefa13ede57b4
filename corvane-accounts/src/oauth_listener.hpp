// SPDX-License-Identifier: MIT
// The loopback listener a Microsoft sign-in redirects the browser to: it
// answers other paths with 404 and the first "/callback" request with a
// result page, and hands back that request's query.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::accounts {

struct OAuthCallback {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};

// Pieces split at "&" (empty ones skipped), each at its first "="; keys and
// values percent-decoded ("+" stays "+"; a decoding that is not UTF-8 keeps
// the text as it was); a later key replaces an earlier one.
std::map<std::string, std::string> parse_query_string(std::string_view query);

// The HTML page the browser shows after the redirect.
std::string oauth_result_page(bool success);

class OAuthListener {
 public:
  // Listens on 127.0.0.1 at a port the system picks; the error is the I/O text.
  static std::expected<OAuthListener, std::string> open();
  OAuthListener(OAuthListener&&) noexcept;
  OAuthListener& operator=(OAuthListener&&) noexcept;
  ~OAuthListener();

  std::uint16_t port() const;
  // Serves one connection at a time until the callback arrives; none when
  // `limit` passes first. The error is an accept failure's I/O text. The
  // port is closed when the wait ends.
  std::expected<std::optional<OAuthCallback>, std::string> wait_for_oauth_callback(
      std::chrono::milliseconds limit);

 private:
  struct Impl;
  explicit OAuthListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::accounts
