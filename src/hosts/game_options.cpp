// SPDX-License-Identifier: MIT
#include "corvane/mods/game_settings.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {

base::Status AppSharedGameOptions::apply_game_settings(std::filesystem::path instance_dir) {
  return mods::apply_game_settings(instance_dir);
}

base::Status AppSharedGameOptions::capture_game_settings(std::filesystem::path instance_dir) {
  return mods::capture_game_settings(instance_dir);
}

}  // namespace corvane::app
