// SPDX-License-Identifier: MIT
#include "corvane/desktop/links.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "corvane/base/rt/pool.hpp"
#include "corvane/platform/opener.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::desktop {
namespace {

struct WebLink {
  std::string scheme;  // lower case
  std::string host;    // lower case, without "www."
  std::vector<std::string> segments;
  std::string query;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Scheme, host, path segments and query of an absolute "scheme://host/path"
// address; none for text that is no such address.
std::optional<WebLink> split_link(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  WebLink link;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return std::nullopt;
    link.scheme.push_back(lower(c));
  }
  std::string_view rest = url.substr(colon + 1);
  if (std::any_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
    return std::nullopt;
  if (!rest.starts_with("//")) return link;
  rest.remove_prefix(2);
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (const std::size_t port = authority.rfind(':');
      port != std::string_view::npos && authority.front() != '[') {
    authority = authority.substr(0, port);
  }
  for (char c : authority) link.host.push_back(lower(c));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  const std::size_t hash = rest.find('#');
  rest = rest.substr(0, hash);
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) link.query = std::string(rest.substr(question + 1));
  std::string_view path = rest.substr(0, question);
  while (path.starts_with('/')) {
    path.remove_prefix(1);
    const std::size_t next = path.find('/');
    if (!path.substr(0, next).empty()) link.segments.emplace_back(path.substr(0, next));
    if (next == std::string_view::npos) break;
    path.remove_prefix(next);
  }
  return link;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') {
      return std::string(pair.substr(key.size() + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool telegram_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

base::Result<std::string> check_web_link(std::string_view url) {
  auto link = split_link(url);
  if (!link || (link->scheme != "http" && link->scheme != "https") || link->host.empty()) {
    return std::unexpected(
        base::LauncherError::rejected("BAD_LINK", "Эту ссылку открыть нельзя: это не адрес сайта",
                                      "This link can't be opened: it isn't a web address"));
  }
  return std::string(url);
}

std::optional<std::string> telegram_app_link(std::string_view url) {
  auto link = split_link(url);
  if (!link || (link->scheme != "http" && link->scheme != "https")) return std::nullopt;
  std::string_view host = link->host;
  if (host.starts_with("www.")) host.remove_prefix(4);
  if (host != "t.me" && host != "telegram.me" && host != "telegram.dog") return std::nullopt;
  const auto& seg = link->segments;
  if (seg.empty()) return std::nullopt;
  if (seg.size() == 2 && (seg[0] == "joinchat" || seg[0] == "addstickers") && telegram_name(seg[1])) {
    return seg[0] == "joinchat" ? fmt::format("tg://join?invite={}", seg[1])
                                : fmt::format("tg://addstickers?set={}", seg[1]);
  }
  if (seg.size() == 1 && seg[0].starts_with('+') && telegram_name(std::string_view(seg[0]).substr(1))) {
    return fmt::format("tg://join?invite={}", seg[0].substr(1));
  }
  if (seg.size() > 2 || !telegram_name(seg[0])) return std::nullopt;
  std::string app = fmt::format("tg://resolve?domain={}", seg[0]);
  if (seg.size() == 2) {
    if (!std::all_of(seg[1].begin(), seg[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    app += fmt::format("&post={}", seg[1]);
  }
  if (auto start = query_value(link->query, "start"); start && telegram_name(*start)) {
    app += fmt::format("&start={}", *start);
  }
  return app;
}

std::optional<std::string> resolve_app_link(std::string_view url, const SchemeCheck& registered) {
  auto app = app_link_if_installed(url, registered);
  if (!app) return std::nullopt;
  return std::move(app->url);
}

base::Status set_link_opening(settings::LinkOpening mode) {
  auto written = base::rt::run_blocking(
      [mode] { return settings::set_setting("open_links", std::string(base::codec::enum_text(mode))); });
  return written;
}

base::Status open_link(std::string_view url, bool in_app, const Opener& opener,
                       const SchemeCheck& registered) {
  auto checked = check_web_link(url);
  if (!checked) return std::unexpected(std::move(checked.error()));
  std::string target = *checked;
  if (in_app) {
    if (auto app = resolve_app_link(target, registered)) target = std::move(*app);
  }
  if (auto opened = opener(target); !opened) {
    return std::unexpected(base::LauncherError::io_error(base::IoErrorKind::Other, opened.error()));
  }
  return {};
}

base::Status open_link_command(std::string url, bool in_app) {
  return open_link(url, in_app, &platform::open_with_default_handler,
                   &platform::is_scheme_handler_registered);
}

std::optional<std::string> link_app(std::string url) {
  return resolve_app_link(url, &platform::is_scheme_handler_registered);
}

}  // namespace corvane::desktop
