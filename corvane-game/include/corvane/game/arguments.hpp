// SPDX-License-Identifier: MIT
// The JVM and game argument lists of a version, with their placeholders filled
// in for this launcher and the arguments that can't be used removed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// What the caller puts into the game argument templates.
struct GameArgumentValues {
  std::string version_id;  // the id the record was loaded by
  std::string player_name;
  std::string player_uuid;
  std::string access_token;
  std::filesystem::path game_directory;
  std::filesystem::path assets_directory;
};

std::vector<std::string> build_jvm_arguments(const VersionJson& version, std::string_view classpath,
                                             const std::filesystem::path& natives_directory,
                                             const platform::GameOs& os = platform::game_os());

std::vector<std::string> build_game_arguments(const VersionJson& version, const GameArgumentValues& values,
                                              const platform::GameOs& os = platform::game_os());

base::Result<std::vector<std::string>> get_jvm_arguments(std::string_view version_id,
                                                         std::string_view classpath,
                                                         const std::filesystem::path& natives_directory);

base::Result<std::vector<std::string>> get_game_arguments(std::string_view version_id,
                                                          std::string_view player_name,
                                                          std::string_view player_uuid,
                                                          std::string_view access_token,
                                                          const std::filesystem::path& game_directory,
                                                          const std::filesystem::path& assets_directory);

}  // namespace corvane::game
