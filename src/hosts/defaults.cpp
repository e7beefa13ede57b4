// SPDX-License-Identifier: MIT
#include "corvane/settings/store.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {

base::Result<std::int32_t> AppInstanceDefaults::default_memory_min() {
  return settings::get_default_memory_min();
}
base::Result<std::int32_t> AppInstanceDefaults::default_memory_max() {
  return settings::get_default_memory_max();
}

base::Result<std::optional<std::string>> AppInstanceDefaults::java_args_for_version(
    const std::string& game_version) {
  return settings::get_java_args_for_version(game_version);
}

base::Result<std::optional<std::string>> AppInstanceDefaults::default_game_args() {
  return settings::get_setting("default_game_args");
}

base::Result<instances::LaunchHooksConfig> AppInstanceDefaults::default_launch_hooks() {
  return settings::get_default_launch_hooks();
}

base::Result<std::optional<std::string>> AppInstanceDefaults::selected_gpu() {
  return settings::get_setting("selected_gpu");
}

}  // namespace corvane::app
