// SPDX-License-Identifier: MIT
// Handing links and files to the desktop's default programs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace corvane::platform {

// Opens a link or a file with the default program for its scheme or type
// (xdg-open).
std::expected<void, std::string> open_with_default_handler(std::string_view target);

// True when the desktop names a default program for links of this scheme.
bool is_scheme_handler_registered(std::string_view scheme);

}  // namespace corvane::platform
