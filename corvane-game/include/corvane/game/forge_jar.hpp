// SPDX-License-Identifier: MIT
// Telling an installed Forge apart by name: the folders and jars a Forge
// installation leaves carry the game version and the Forge version in their
// names ("1.20.1-forge-47.2.0", "forge-1.20.1-47.2.0.jar").
#pragma once

#include <optional>
#include <string_view>

namespace corvane::game {

// True when the name is a Forge (never NeoForge) folder or jar of the game
// version and, when a loader version is given and not blank, of that loader
// version too; a loader version written with the game version and "-" in
// front ("1.20.1-47.2.0") counts as the bare one.
bool is_forge_jar_for_version(std::string_view name, std::string_view game_version,
                              std::optional<std::string_view> loader_version);

}  // namespace corvane::game
