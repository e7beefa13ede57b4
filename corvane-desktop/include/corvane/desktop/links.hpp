// SPDX-License-Identifier: MIT
// Outside links the page opens: the stored choice of how they open, their app
// links, and the opening itself. Only web addresses are ever opened.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/desktop/app_link.hpp"
#include "corvane/settings/settings.hpp"

namespace corvane::desktop {

// Opens a target with the system's default program; the error is its text.
using Opener = std::function<std::expected<void, std::string>(std::string_view)>;

// The link itself when it is an "http" or "https" address; otherwise the
// rejection BAD_LINK.
base::Result<std::string> check_web_link(std::string_view url);
// The Telegram app's own link for a public Telegram web link (users, posts,
// start parameters, invites, sticker sets); none for any other link.
std::optional<std::string> telegram_app_link(std::string_view url);
// The app link of a web link, when an app for its scheme is installed.
std::optional<std::string> resolve_app_link(std::string_view url, const SchemeCheck& registered);

// `set_link_opening`
base::Status set_link_opening(settings::LinkOpening mode);
// `open_link`: checks the link, prefers its app link when `in_app`, opens it.
base::Status open_link(std::string_view url, bool in_app, const Opener& opener,
                       const SchemeCheck& registered);
base::Status open_link_command(std::string url, bool in_app);
// `link_app`
std::optional<std::string> link_app(std::string url);

}  // namespace corvane::desktop
