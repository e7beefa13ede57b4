// SPDX-License-Identifier: MIT
// Links that a messaging app installed on this machine opens in place of the
// browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::desktop {

// A web link in the app's own scheme.
struct AppLink {
  std::string url;
  std::string app_name;
  std::string scheme;
};

// Whether the desktop has a program for links of a scheme.
using SchemeCheck = std::function<bool(std::string_view)>;

// The app's link for a web link when an app for its scheme is installed; the
// check runs on the blocking pool, and a check that fails counts as "not
// installed".
std::optional<AppLink> app_link_if_installed(std::string_view link, const SchemeCheck& registered);
std::optional<AppLink> app_link_if_installed(std::string_view link);

}  // namespace corvane::desktop
