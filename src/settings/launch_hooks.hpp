// SPDX-License-Identifier: MIT
// The launch hooks of an instance (commands run before the game, a wrapper
// around it and after it exits, and extra environment variables), as the
// settings keep the defaults for new instances.
#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace corvane::app {

struct LaunchHooksConfig {
  std::optional<std::string> pre_launch;
  std::optional<std::string> wrapper;
  std::optional<std::string> post_exit;
  std::optional<std::map<std::string, std::string>> env;

  // All four absent; a present but empty `env` still counts.
  bool empty() const { return !pre_launch && !wrapper && !post_exit && !env; }
  bool operator==(const LaunchHooksConfig&) const = default;
};

nlohmann::ordered_json to_json(const LaunchHooksConfig& hooks);
// Reads a JSON value; the error text says what is wrong with it.
std::expected<LaunchHooksConfig, std::string> launch_hooks_from_json(const nlohmann::json& value);

// A missing or blank text gives the empty configuration; an unreadable one is
// logged as a warning and gives the empty configuration too.
LaunchHooksConfig parse_launch_hooks(const std::optional<std::string>& text);

}  // namespace corvane::app
