// SPDX-License-Identifier: MIT
// Keeps the game's own JARs out of a loader's JVM module path: anything in a
// versions folder, "client-…-srg.jar" and "minecraft-….jar". A module path
// that holds them makes the JVM load the game twice.
#pragma once

#include <string>
#include <vector>

namespace corvane::game {

// The entries that stay, in the given order; each dropped entry is logged.
std::vector<std::string> filter_module_path(const std::vector<std::string>& entries);

}  // namespace corvane::game
