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

#include "corvane/instances/host.hpp"

namespace corvane::app {

// The record crosses the instance host, so the instances component owns it.
using instances::LaunchHooksConfig;

// A missing or blank text gives the empty configuration; an unreadable one is
// logged as a warning and gives the empty configuration too.
LaunchHooksConfig parse_launch_hooks(const std::optional<std::string>& text);

}  // namespace corvane::app
