// SPDX-License-Identifier: MIT
// Launch requests: asks from outside (links of the program's own scheme,
// modpack files, second starts, notification clicks) that wait in a small
// queue until the page collects them, and go to the page at once afterwards.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/app_handle.hpp"

namespace corvane::app {

// What a notification click opens.
struct TargetWindow {};
struct TargetInbox {};
struct TargetTransfers {};
struct TargetInstance {
  std::string instance_id;
};
struct TargetCoopRoom {
  std::string session_id;
};
using Target = std::variant<TargetWindow, TargetInbox, TargetTransfers, TargetInstance, TargetCoopRoom>;

struct OpenModpackFile {
  std::string path;
};
struct JoinServer {
  std::string code;
};
struct Referral {
  std::string code;
};
struct Notification {
  Target target;
};
using LaunchRequest = std::variant<OpenModpackFile, JoinServer, Referral, Notification>;

bool same_request(const LaunchRequest& a, const LaunchRequest& b);
nlohmann::ordered_json to_json(const LaunchRequest& request);
// The form written to the log: `JoinServer { code: "CORVANE-ABCD-EFGH" }`.
std::string debug_text(const LaunchRequest& request);

// At most this many requests wait for the page.
inline constexpr std::size_t kMaxPendingRequests = 16;
inline constexpr std::string_view kLaunchRequestEvent = "launch-request";
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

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

// The one entry of every source. Before the page has collected the queue the
// request waits there (repeats and requests beyond 16 are dropped); after it,
// the request goes to the page as "launch-request". A request whose emit
// fails goes back into the queue, so the next collection still finds it.
void handle_launch_request(AppHandle* app, LaunchRequest request);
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
// A referral code in its normal form: Crockford base-32, 4 to 12 symbols.
std::optional<std::string> normalize_attribution_code(std::string_view text);
// True for texts that start with the program's own scheme and a colon.
bool is_app_link(std::string_view text);
// A link of the program's scheme or a command-line argument as a request.
// Refused links are logged.
std::optional<LaunchRequest> parse_launch_request(std::string_view text);

// A second start of the program handed its arguments (program path first)
// to this running copy.
void on_second_instance(AppHandle* app, const std::vector<std::string>& args);

}  // namespace corvane::app
