// SPDX-License-Identifier: MIT
// Fabric and Quilt need no installer program: their metadata service hands
// out a ready launch profile. Its libraries go to the shared libraries folder,
// the profile itself into the instance folder ("fabric-profile.json",
// "quilt-profile.json"), where the launch reads it again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/game/loader_install.hpp"
#include "corvane/game/loader_libraries.hpp"
#include "corvane/game/version_profiles.hpp"

namespace corvane::game {

// Both answer the instance's "fabric-server-launch.jar" (Quilt:
// "quilt-server-launch.jar"), for clients and servers alike; the jar itself
// is neither fetched nor looked for.
base::Result<std::filesystem::path> install_fabric(std::string_view instance_id,
                                                   std::string_view game_version,
                                                   const std::optional<std::string>& loader_version,
                                                   const LoaderInstaller& installer);
base::Result<std::filesystem::path> install_quilt(std::string_view instance_id, std::string_view game_version,
                                                  const std::optional<std::string>& loader_version,
                                                  const LoaderInstaller& installer);

// The profile's libraries with their repository paths and full addresses;
// libraries whose coordinates give no safe path are left out.
std::vector<LoaderLibrary> profile_libraries(const FabricProfile& profile);

}  // namespace corvane::game
