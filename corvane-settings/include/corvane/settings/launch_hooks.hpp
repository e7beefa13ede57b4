// SPDX-License-Identifier: MIT
// The launch hooks of an instance (commands run before the game, a wrapper
// around it and after it exits, and extra environment variables), as the
// settings keep the defaults for new instances.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "corvane/base/codec/codec.hpp"

namespace corvane::settings {

// Commands run before the game, a wrapper around it, commands after it exits
// and extra environment variables; all absent means no hooks.
struct LaunchHooksConfig {
  std::optional<std::string> pre_launch;
  std::optional<std::string> wrapper;
  std::optional<std::string> post_exit;
  std::optional<std::map<std::string, std::string>> env;

  // All four absent; a present but empty `env` still counts.
  bool empty() const { return !pre_launch && !wrapper && !post_exit && !env; }
  bool operator==(const LaunchHooksConfig&) const = default;
};
// Every field may be left out (or be null); an array form holds up to four.
CORVANE_RECORD(LaunchHooksConfig, "LaunchHooksConfig",
               field(&LaunchHooksConfig::pre_launch, "pre_launch").defaulted(),
               field(&LaunchHooksConfig::wrapper, "wrapper").defaulted(),
               field(&LaunchHooksConfig::post_exit, "post_exit").defaulted(),
               field(&LaunchHooksConfig::env, "env").defaulted())

// A missing or blank text gives the empty configuration; an unreadable one is
// logged as a warning and gives the empty configuration too.
LaunchHooksConfig parse_launch_hooks(const std::optional<std::string>& text);

}  // namespace corvane::settings
