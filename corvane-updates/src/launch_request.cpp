// SPDX-License-Identifier: MIT
#include "corvane/updates/launch_request.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/telemetry/attribution.hpp"
#include "corvane/telemetry/state.hpp"
#include "corvane/updates/events.hpp"
#include "sink.hpp"

namespace corvane::updates {
namespace {

namespace log = base::log;
constexpr std::string_view kTarget = "corvane_lib::launch_request";
constexpr std::string_view kScheme = "corvane";
constexpr std::size_t kMaxLinkBytes = 128;
constexpr std::string_view kInviteAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

PendingLaunchRequests& pending_requests() {
  static PendingLaunchRequests queue;
  return queue;
}

// Keeps the request unless it repeats a kept one or 16 are kept already.
void keep_request(std::vector<LaunchRequest>& pending, LaunchRequest request) {
  const bool repeat = std::any_of(pending.begin(), pending.end(),
                                  [&](const LaunchRequest& r) { return same_request(r, request); });
  if (repeat || pending.size() >= kMaxPendingRequests) return;
  pending.push_back(std::move(request));
}

std::string json_quoted(const std::string& text) { return base::codec::to_json(text); }

std::string target_debug(const Target& target) {
  return std::visit(
      [](const auto& t) -> std::string {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, TargetWindow>) return "Window";
        if constexpr (std::is_same_v<T, TargetInbox>) return "Inbox";
        if constexpr (std::is_same_v<T, TargetTransfers>) return "Transfers";
        if constexpr (std::is_same_v<T, TargetInstance>)
          return fmt::format("Instance {{ instance_id: {} }}", json_quoted(t.instance_id));
        if constexpr (std::is_same_v<T, TargetCoopRoom>)
          return fmt::format("CoopRoom {{ session_id: {} }}", json_quoted(t.session_id));
      },
      target);
}

bool same_target(const Target& a, const Target& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<TargetInstance>(&a))
    return x->instance_id == std::get<TargetInstance>(b).instance_id;
  if (const auto* x = std::get_if<TargetCoopRoom>(&a))
    return x->session_id == std::get<TargetCoopRoom>(b).session_id;
  return true;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A link of the program's scheme taken apart: "corvane://<host>/<segments>".
struct AppLink {
  std::string host;
  std::vector<std::string> segments;
};

bool valid_link_byte(unsigned char c) { return c > 0x20 && c != 0x7f && c != '<' && c != '>' && c != '"'; }

std::optional<AppLink> split_app_link(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return valid_link_byte(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::string_view rest = text.substr(kScheme.size() + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  AppLink link;
  if (!rest.starts_with("//")) {
    // No authority: the whole rest is the route name.
    link.host = std::string(rest);
    return link;
  }
  rest.remove_prefix(2);
  const std::size_t slash = rest.find('/');
  link.host = std::string(rest.substr(0, slash));
  if (link.host.find_first_of("@:[]") != std::string::npos) return std::nullopt;
  std::transform(link.host.begin(), link.host.end(), link.host.begin(), ascii_lower);
  if (slash == std::string_view::npos) return link;
  std::string_view path = rest.substr(slash + 1);
  while (true) {
    const std::size_t next = path.find('/');
    link.segments.emplace_back(path.substr(0, next));
    if (next == std::string_view::npos) break;
    path.remove_prefix(next + 1);
  }
  return link;
}

std::optional<LaunchRequest> parse_app_link(std::string_view text) {
  if (text.size() > kMaxLinkBytes) {
    log::warn(kTarget, "Ссылка отклонена: длиннее {} символов", kMaxLinkBytes);
    return std::nullopt;
  }
  auto link = split_app_link(text);
  if (!link) {
    log::warn(kTarget, "Ссылка отклонена: не разбирается ({})", "invalid URL");
    return std::nullopt;
  }
  const bool route_of_one = link->host == "join" || link->host == "ref";
  if (route_of_one && link->segments.size() > 1) {
    log::warn(kTarget, "Ссылка отклонена: лишние части адреса");
    return std::nullopt;
  }
  const std::string segment = link->segments.empty() ? std::string() : link->segments.front();
  if (link->host == "join") {
    if (auto code = normalize_invite_code(segment)) return JoinServer{std::move(*code)};
    log::warn(kTarget, "Ссылка отклонена: код приглашения в Corvane не того формата");
    return std::nullopt;
  }
  if (link->host == "ref") {
    if (auto code = telemetry::normalize_attribution_code(segment)) return Referral{std::move(*code)};
    log::warn(kTarget, "Ссылка отклонена: код приглашения не того формата");
    return std::nullopt;
  }
  if (link->host == "import") {
    log::warn(kTarget, "Ссылка corvane://import/ больше не поддерживается: файлы открываются ассоциацией");
    return std::nullopt;
  }
  log::warn(kTarget, "Ссылка отклонена: неизвестный маршрут «{}»", link->host);
  return std::nullopt;
}

}  // namespace

bool same_request(const LaunchRequest& a, const LaunchRequest& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, OpenModpackFile>) return x.path == y.path;
        if constexpr (std::is_same_v<T, Notification>) return same_target(x.target, y.target);
        if constexpr (std::is_same_v<T, JoinServer> || std::is_same_v<T, Referral>) return x.code == y.code;
      },
      a);
}

std::string debug_text(const LaunchRequest& request) {
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, OpenModpackFile>)
          return fmt::format("OpenModpackFile {{ path: {} }}", json_quoted(r.path));
        if constexpr (std::is_same_v<T, JoinServer>)
          return fmt::format("JoinServer {{ code: {} }}", json_quoted(r.code));
        if constexpr (std::is_same_v<T, Referral>)
          return fmt::format("Referral {{ code: {} }}", json_quoted(r.code));
        if constexpr (std::is_same_v<T, Notification>)
          return fmt::format("Notification {{ target: {} }}", target_debug(r.target));
      },
      request);
}

void handle_launch_request(LaunchRequest request) {
  log::info(kTarget, "Запрос запуска: {}", debug_text(request));
  // The first usage report waits until the page has recorded the referral.
  if (std::holds_alternative<Referral>(request)) telemetry::hold_first_report();
  base::events::EventSink* sink = event_sink();
  auto& queue = pending_requests();
  {
    std::lock_guard lock(queue.mutex);
    if (sink == nullptr) {
      // Without the application nothing can be sent: the request waits.
      keep_request(queue.pending, std::move(request));
      return;
    }
    if (!queue_launch_request(queue, request)) return;
  }
  base::events::emit<LaunchRequestEvent>(*sink, request);
}

bool queue_launch_request(PendingLaunchRequests& queue, LaunchRequest request) {
  if (queue.ready) return true;
  keep_request(queue.pending, std::move(request));
  return false;
}

std::vector<LaunchRequest> take_launch_requests() {
  auto& queue = pending_requests();
  std::lock_guard lock(queue.mutex);
  queue.ready = true;
  return std::exchange(queue.pending, {});
}

void mark_interface_gone() {
  auto& queue = pending_requests();
  std::lock_guard lock(queue.mutex);
  queue.ready = false;
}

void reset_launch_requests() {
  auto& queue = pending_requests();
  std::lock_guard lock(queue.mutex);
  queue.ready = false;
  queue.pending.clear();
}

std::optional<std::string> normalize_invite_code(std::string_view text) {
  if (text.size() >= 129) return std::nullopt;
  std::string code;
  for (char c : text) {
    if (c != '-') code.push_back(ascii_upper(c));
  }
  constexpr std::string_view kPrefix = "CORVANE";
  if (code.size() <= 6 || !code.starts_with(kPrefix)) return std::nullopt;
  const std::string_view body = std::string_view(code).substr(kPrefix.size());
  if (body.size() != 8 || body.find_first_not_of(kInviteAlphabet) != std::string_view::npos)
    return std::nullopt;
  return fmt::format("CORVANE-{}-{}", body.substr(0, 4), body.substr(4));
}

bool is_app_link(std::string_view text) {
  return text.size() > kScheme.size() &&
         base::equals_ignore_ascii_case(text.substr(0, kScheme.size()), kScheme) &&
         text[kScheme.size()] == ':';
}

std::optional<LaunchRequest> parse_launch_request(std::string_view text) {
  if (is_app_link(text)) return parse_app_link(text);
  if (text.starts_with('-') || text.find("://") != std::string_view::npos) return std::nullopt;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  for (std::string_view ext : {".crvne", ".mrpack", ".zip"}) {
    if (lower.ends_with(ext)) return OpenModpackFile{std::string(text)};
  }
  return std::nullopt;
}

}  // namespace corvane::updates
