// SPDX-License-Identifier: MIT
#include "corvane/game/java_module_path.hpp"

#include <filesystem>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "java_text.hpp"

namespace corvane::game {
namespace {

// The last real component, lower-cased; empty when there is none.
std::string lower_file_name(const std::string& entry) {
  std::filesystem::path path(entry);
  std::string name = path.filename().string();
  if (name.empty()) name = path.parent_path().filename().string();  // a trailing separator
  if (name == ".." || !base::is_valid_utf8(name)) return {};
  return ascii_lower(name);
}

bool is_game_jar(const std::string& entry) {
  if (entry.find("/versions/") != std::string::npos || entry.find("\\versions\\") != std::string::npos)
    return true;
  const std::string name = lower_file_name(entry);
  const bool srg_client = name.starts_with("client-") && name.ends_with("-srg.jar");
  const bool game_jar = name.starts_with("minecraft-") && name.ends_with(".jar");
  return srg_client || game_jar;
}

}  // namespace

std::vector<std::string> filter_module_path(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const std::string& entry : entries) {
    if (!is_game_jar(entry)) {
      kept.push_back(entry);
      continue;
    }
    base::log::info("corvane_instances::execution", "Filtering out Minecraft JAR from module-path: {}",
                    entry);
  }
  return kept;
}

}  // namespace corvane::game
