// SPDX-License-Identifier: MIT
// Launch requests: asks from outside (links of the program's own scheme,
// modpack files, second starts, notification clicks) that wait in a small
// queue until the page collects them, and go to the page at once afterwards.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/base/codec/describe.hpp"

namespace corvane::updates {

// What a notification click opens.
struct TargetWindow {};
CORVANE_RECORD(TargetWindow, "TargetWindow")
struct TargetInbox {};
CORVANE_RECORD(TargetInbox, "TargetInbox")
struct TargetTransfers {};
CORVANE_RECORD(TargetTransfers, "TargetTransfers")
struct TargetInstance {
  std::string instance_id;
};
CORVANE_RECORD(TargetInstance, "TargetInstance", field(&TargetInstance::instance_id, "instance_id"))
struct TargetCoopRoom {
  std::string session_id;
};
CORVANE_RECORD(TargetCoopRoom, "TargetCoopRoom", field(&TargetCoopRoom::session_id, "session_id"))
struct Target : std::variant<TargetWindow, TargetInbox, TargetTransfers, TargetInstance, TargetCoopRoom> {
  using variant::variant;
};
CORVANE_VARIANT(Target, "NotificationTarget", internal("to"), alt("window", "Window"), alt("inbox", "Inbox"),
                alt("transfers", "Transfers"), alt("instance", "Instance"), alt("coop_room", "CoopRoom"))

struct OpenModpackFile {
  std::string path;
};
CORVANE_RECORD(OpenModpackFile, "OpenModpackFile", field(&OpenModpackFile::path, "path"))
struct JoinServer {
  std::string code;
};
CORVANE_RECORD(JoinServer, "JoinServer", field(&JoinServer::code, "code"))
struct Referral {
  std::string code;
};
CORVANE_RECORD(Referral, "Referral", field(&Referral::code, "code"))
struct Notification {
  Target target;
};
CORVANE_RECORD(Notification, "NotificationRequest", field(&Notification::target, "target"))
// On the wire: `{"kind":"join_server","code":"CORVANE-ABCD-EFGH"}`.
struct LaunchRequest : std::variant<OpenModpackFile, JoinServer, Referral, Notification> {
  using variant::variant;
};
CORVANE_VARIANT(LaunchRequest, "LaunchRequest", internal("kind"), alt("open_modpack_file", "OpenModpackFile"),
                alt("join_server", "JoinServer"), alt("referral", "Referral"),
                alt("notification", "Notification"))

bool same_request(const LaunchRequest& a, const LaunchRequest& b);
// The form written to the log: `JoinServer { code: "CORVANE-ABCD-EFGH" }`.
std::string debug_text(const LaunchRequest& request);

// At most this many requests wait for the page.
inline constexpr std::size_t kMaxPendingRequests = 16;

// The requests that wait for the page, oldest first, and whether the page has
// collected them and now listens for "launch-request". One per process.
struct PendingLaunchRequests {
  std::mutex mutex;
  std::vector<LaunchRequest> pending;
  bool ready = false;
};

// Under the queue's lock: true when the page is ready (the request is not
// kept and the caller sends it as "launch-request"); otherwise keeps it unless
// it repeats a kept one or 16 are kept already, and answers false.
bool queue_launch_request(PendingLaunchRequests& queue, LaunchRequest request);

// The one entry of every source. Before the page has collected the queue, or
// while the library has no event sink, the request waits there (repeats and
// requests beyond 16 are dropped); after it, the request goes to the page as
// "launch-request".
void handle_launch_request(LaunchRequest request);
// `take_launch_requests`: the queued requests in arrival order; from now on
// requests go to the page directly.
std::vector<LaunchRequest> take_launch_requests();
// The main window is gone: requests wait in the queue again.
void mark_interface_gone();
// Empties the queue and forgets the page (for tests).
void reset_launch_requests();

// "CORVANE-XXXX-XXXX" from a code in any case with any dashes; none when the
// text is no invite code.
std::optional<std::string> normalize_invite_code(std::string_view text);
// True for texts that start with the program's own scheme and a colon.
bool is_app_link(std::string_view text);
// A link of the program's scheme or a command-line argument as a request.
// Refused links are logged.
std::optional<LaunchRequest> parse_launch_request(std::string_view text);

}  // namespace corvane::updates
