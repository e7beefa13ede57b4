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

// The content-security policy of the interface page: twelve directives, each
// "name sources;", joined by single blanks.
std::string content_security_policy();

// The policy with hash sources added to "script-src" after its own sources
// (style sources to "style-src").
std::string policy_with_hash_sources(std::string_view policy, std::span<const CspHashSource> sources);

}  // namespace corvane::platform::shell
