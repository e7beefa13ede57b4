// SPDX-License-Identifier: MIT
#include "corvane/settings/launch_hooks.hpp"

#include "corvane/base/log.hpp"

namespace corvane::settings {
LaunchHooksConfig parse_launch_hooks(const std::optional<std::string>& text) {
  if (!text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos) return {};
  auto hooks = base::codec::from_json<LaunchHooksConfig>(*text);
  if (!hooks) {
    base::log::warn("corvane_instances::hooks", "Не удалось разобрать launch_hooks ({}), хуки игнорируются",
                    hooks.error());
    return {};
  }
  return *hooks;
}

}  // namespace corvane::settings
