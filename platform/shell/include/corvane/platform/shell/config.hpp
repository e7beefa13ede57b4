// SPDX-License-Identifier: MIT
// The application's built-in configuration as the shell reads it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "corvane/platform/shell/assets.hpp"
#include "corvane/platform/shell/window.hpp"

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
  WindowShape shape;
};
inline constexpr WindowSettings kMainWindowSettings{kMainWindow,
                                                    kProductName,
                                                    {.width = 1200,
                                                     .height = 800,
                                                     .min_width = 900,
                                                     .min_height = 600,
                                                     .center = true,
                                                     .visible = false,
                                                     .decorations = false,
                                                     .resizable = true}};

// The content-security policy of the interface page: twelve directives, each
// "name sources;", joined by single blanks.
std::string content_security_policy();

// The policy with hash sources added to "script-src" after its own sources
// (style sources to "style-src").
std::string policy_with_hash_sources(std::string_view policy, std::span<const CspHashSource> sources);

}  // namespace corvane::platform::shell
