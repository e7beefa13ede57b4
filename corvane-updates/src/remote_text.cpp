// SPDX-License-Identifier: MIT
// The page asks for text documents by address, so the address decides what
// this process may be made to fetch: https on a public host name only, or an
// address under one of the catalogue endpoints the launcher is set up with
// (a mirror, or a fixture server in the tests). The checked address is the
// one fetched: redirects are answered as failures, not followed.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/updates/mod_wiki.hpp"

namespace corvane::updates {
namespace {

namespace net = base::net;

// Documents the page shows are small; a larger body is refused, not cut.
constexpr std::size_t kMaxTextBytes = 5 * 1024 * 1024;

constexpr std::array kTrustedEndpoints = {base::endpoints::kModrinthApi, base::endpoints::kModrinthSite,
                                          base::endpoints::kCurseForgeSite, base::endpoints::kCodeHost};

bool under_endpoint(std::string_view url) {
  return std::ranges::any_of(kTrustedEndpoints, [&](std::string_view key) {
    std::string base_address = settings::endpoint_address(key);
    while (base_address.ends_with('/')) base_address.pop_back();
    if (base_address.empty() || !url.starts_with(base_address)) return false;
    // The address must go on below the endpoint, not into a longer host name
    // or port ("https://a.example.evil", "http://127.0.0.1:80@evil").
    const std::string_view rest = url.substr(base_address.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?';
  });
}

// A host name with a dot that is not an address literal: loopback, private
// and link-local addresses are written as literals or as these names.
bool public_host_name(std::string_view host) {
  const std::string lower = base::to_lower_unicode(host);
  if (lower.empty() || !lower.contains('.') || lower == "localhost" || lower.ends_with(".localhost") ||
      lower.ends_with(".local") || lower.ends_with(".internal")) {
    return false;
  }
  const bool name_characters = std::ranges::all_of(
      lower, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
  // A name ending in a number ("127.1", "10.0.0.1") is an address in disguise.
  const bool numeric_tail =
      std::ranges::all_of(lower.substr(lower.rfind('.') + 1), [](char c) { return c >= '0' && c <= '9'; });
  return name_characters && !numeric_tail;
}

bool public_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (!url.starts_with(scheme)) return false;
  std::string_view authority = url.substr(scheme.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // No user part: it only serves to make an address look like another one.
  if (authority.contains('@')) return false;
  std::string_view host = authority;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return false;
    host = authority.substr(0, colon);
  }
  return public_host_name(host);
}

base::Result<std::string> fetch_once(const std::string& url) {
  net::HttpRequest request;
  request.url = url;
  request.timeout = net::SHORT_POLICY.request_timeout;
  request.follow_redirects = false;
  auto response = net::shared_http_client().send(request);
  if (!response) return std::unexpected(base::LauncherError::http_error(std::move(response.error())));
  if (!response->is_success()) return std::unexpected(net::http_status_error(response->status(), url, ""));
  if (const auto declared = response->content_length(); declared && *declared > kMaxTextBytes) {
    return std::unexpected(net::response_too_large_error(kMaxTextBytes, url));
  }
  // A few bytes past the bound tell a body that is too long from one that
  // fits, whatever the last character's length.
  auto text = response->read_text(kMaxTextBytes + 4);
  if (!text) return std::unexpected(base::LauncherError::http_error(std::move(text.error())));
  if (text->size() > kMaxTextBytes) return std::unexpected(net::response_too_large_error(kMaxTextBytes, url));
  return std::move(*text);
}

}  // namespace

base::Result<std::string> fetch_remote_text(std::string url) {
  if (!under_endpoint(url) && !public_https(url)) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("Refusing to fetch '{}': only https addresses on public hosts are allowed", url)));
  }
  return net::run_with_retry(url, net::SHORT_POLICY, [&] { return fetch_once(url); });
}

}  // namespace corvane::updates
