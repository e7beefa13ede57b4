// SPDX-License-Identifier: MIT
// Unpacking a version's native libraries into a game folder's natives folder
// before a launch, behind a guard that keeps every file inside that folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// For every library that applies on the OS and has a natives JAR for it in the
// shared libraries folder, unpacks that JAR; failures are logged and the next
// library is taken.
void extract_version_natives(const VersionJson& version, const std::filesystem::path& natives_dir,
                             const platform::GameOs& os = platform::game_os());

// Unpacks one JAR into the folder: entries whose names start with an exclude
// text, unsafe names, existing targets and entries that would land outside the
// folder through a link are skipped. Blocking.
base::Status extract_natives(const std::filesystem::path& jar, const std::filesystem::path& natives_dir,
                             const std::vector<std::string>& exclude);

}  // namespace corvane::game
