// SPDX-License-Identifier: MIT
// Which of the shell's own service commands ("plugin:<service>|<command>") a
// page may call. Grants are for pages of the application's own origin in the
// windows "main" and "console"; nothing else is granted.
#pragma once

#include <span>
#include <string_view>

namespace corvane::platform::shell {

inline constexpr std::string_view kServicePrefix = "plugin:";

// The allowed identifiers, in ascending byte order.
std::span<const std::string_view> allowed_service_commands();

// True when a page of the given origin, in the window with this label, may
// call the identifier.
bool service_command_allowed(std::string_view identifier, std::string_view window_label, bool local_origin);

}  // namespace corvane::platform::shell
