// SPDX-License-Identifier: MIT
#include "corvane/game/forge_jar.hpp"

#include <string>

#include "corvane/base/utils.hpp"

namespace corvane::game {

bool is_forge_jar_for_version(std::string_view name, std::string_view game_version,
                              std::optional<std::string_view> loader_version) {
  if (name.find("forge") == std::string_view::npos || name.find("neoforge") != std::string_view::npos) {
    return false;
  }
  if (!base::contains_version_token(name, game_version)) return false;
  if (!loader_version) return true;
  std::string_view loader = base::trim_unicode(*loader_version);
  if (loader.empty()) return true;
  const std::string prefix = std::string(game_version) + "-";
  if (loader.starts_with(prefix)) loader.remove_prefix(prefix.size());
  return base::contains_version_token(name, loader);
}

}  // namespace corvane::game
