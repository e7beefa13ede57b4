// SPDX-License-Identifier: MIT
#include "corvane/desktop/app_link.hpp"

#include "corvane/base/rt/pool.hpp"
#include "corvane/desktop/links.hpp"
#include "corvane/platform/opener.hpp"

namespace corvane::desktop {

std::optional<AppLink> app_link_if_installed(std::string_view link, const SchemeCheck& registered) {
  auto url = telegram_app_link(link);
  if (!url) return std::nullopt;
  AppLink app{std::move(*url), "Telegram", "tg"};
  auto known = base::rt::run_blocking([&] { return registered(app.scheme); });
  if (!known || !*known) return std::nullopt;
  return app;
}

std::optional<AppLink> app_link_if_installed(std::string_view link) {
  return app_link_if_installed(link, &platform::is_scheme_handler_registered);
}

}  // namespace corvane::desktop
