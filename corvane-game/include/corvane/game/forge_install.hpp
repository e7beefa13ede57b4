// SPDX-License-Identifier: MIT
// Forge is installed with its own installer program. A server runs it with
// "--installServer"; a client downloads it first, and an installer whose
// install profile is of the old kind is not run at all: its universal jar,
// version record and libraries are laid out directly. Client installs record
// what they installed in "forge-profile.json".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/game/loader_install.hpp"

namespace corvane::game {

// Where the installer of a Forge full version (1.20.1-47.2.0) is published.
std::string forge_installer_url(std::string_view full_version);

// `forge_version` is the Forge build without the game version (47.2.0).
base::Result<std::filesystem::path> install_forge(std::string_view instance_id, std::string_view game_version,
                                                  const std::optional<std::string>& forge_version,
                                                  bool is_server, const LoaderInstaller& installer,
                                                  const base::rt::CancellationToken& cancel);

// The old-style install profile text of a downloaded installer, or none.
base::Result<std::optional<std::string>> read_legacy_install_profile(const std::filesystem::path& jar);

// Installs an old-style Forge from its profile text; answers the universal
// jar's path under the instance's libraries folder.
base::Result<std::filesystem::path> install_legacy_forge(
    std::string_view instance_id, std::string_view game_version, std::string_view forge_version,
    std::string_view profile_text, const std::filesystem::path& installer_jar,
    const LoaderInstaller& installer, const base::rt::CancellationToken& cancel);

}  // namespace corvane::game
