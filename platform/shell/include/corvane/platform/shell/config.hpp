// SPDX-License-Identifier: MIT
// The application's built-in configuration as the shell reads it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "corvane/platform/shell/assets.hpp"

namespace corvane::platform::shell {

inline constexpr std::string_view kProductName = "Corvane";
inline constexpr std::string_view kVersion = "0.0.23";
inline constexpr std::string_view kIdentifier = "ru.velmoradev.corvane";
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kConsoleWindow = "console";
inline constexpr std::string_view kLinkScheme = "corvane";

// The one window the program declares; the page is its index page. It starts
// hidden and frameless, and the page shows it when its own start-up is done.
struct WindowSettings {
  std::string_view label;
  std::string_view title;
  int width = 0;  // inner size at creation, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  bool visible = false;
  bool decorations = false;
  bool resizable = true;
};
inline constexpr WindowSettings kMainWindowSettings{kMainWindow, kProductName, 1200,  800,   900,
                                                    600,         true,         false, false, true};

// The content-security policy of the interface page: twelve directives, each
// "name sources;", joined by single blanks.
std::string content_security_policy();

// The policy with hash sources added to "script-src" after its own sources
// (style sources to "style-src").
std::string policy_with_hash_sources(std::string_view policy, std::span<const CspHashSource> sources);

}  // namespace corvane::platform::shell
