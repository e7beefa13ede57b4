// SPDX-License-Identifier: MIT
// The games the launcher can keep instances of, as the page offers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::instances {

struct SupportedGame {
  std::string id;
  std::string name;
  std::string icon;
  std::uint32_t curseforge_id;
  bool has_modrinth;
  std::string accent_color;
};
CORVANE_RECORD(SupportedGame, "SupportedGame", field(&SupportedGame::id, "id"),
               field(&SupportedGame::name, "name"), field(&SupportedGame::icon, "icon"),
               field(&SupportedGame::curseforge_id, "curseforgeId"),
               field(&SupportedGame::has_modrinth, "hasModrinth"),
               field(&SupportedGame::accent_color, "accentColor"))

// `get_supported_games`: Minecraft, then Hytale.
std::vector<SupportedGame> get_supported_games();

}  // namespace corvane::instances
