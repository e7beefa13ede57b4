// SPDX-License-Identifier: MIT
// The Java classpath of a resolved version: the game JAR, then one file per
// library key that applies on this OS, joined with the OS's separator.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// `instance_folder` adds the instance's own `versions` and `libraries` folders
// as second places to look; `include_game_jar` false leaves the game JAR out
// (loaders that bring their own client).
base::Result<std::string> build_classpath(const VersionJson& version,
                                          const std::optional<std::filesystem::path>& instance_folder,
                                          bool include_game_jar,
                                          const platform::GameOs& os = platform::game_os());
base::Result<std::string> build_classpath_default(const VersionJson& version);
base::Result<std::string> classpath_for_version(std::string_view version_id);

// True when the file's SHA-1 equals the expected text (letter case ignored).
base::Result<bool> verify_jar_integrity(const std::filesystem::path& file, std::string_view expected_sha1);

// The first candidate that exists; later ones are not looked at.
std::optional<std::filesystem::path> first_existing_jar(const std::vector<std::filesystem::path>& candidates);

}  // namespace corvane::game
