// SPDX-License-Identifier: MIT
#include "game_settings/game_settings.hpp"
#include "instances/roles.hpp"

namespace corvane::app {

base::Status AppSharedGameOptions::apply_game_settings(std::filesystem::path instance_dir) {
  return app::apply_game_settings(instance_dir);
}

base::Status AppSharedGameOptions::capture_game_settings(std::filesystem::path instance_dir) {
  return app::capture_game_settings(instance_dir);
}

}  // namespace corvane::app
