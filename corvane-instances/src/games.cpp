// SPDX-License-Identifier: MIT
#include "corvane/instances/games.hpp"

namespace corvane::instances {

std::vector<SupportedGame> get_supported_games() {
  return {{"minecraft", "Minecraft", "i-hugeicons-cube-01", 432, true, "#5D8731"},
          {"hytale", "Hytale", "i-hugeicons-sword-01", 83374, false, "#E85D04"}};
}

}  // namespace corvane::instances
