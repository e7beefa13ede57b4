// SPDX-License-Identifier: MIT
// The versions of each mod loader that exist for a game version, the game
// versions each loader supports, and the loader version an installation uses
// when none is named. Every list comes from the loader's own metadata service
// or repository and is kept for 300 seconds per key; one fetch per key runs at
// a time. All calls block (run them on the worker pool); each caller gets its
// own copy of a list.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/net/retry.hpp"
#include "corvane/db/types.hpp"
#include "corvane/game/loader_records.hpp"

namespace corvane::game {

// The retry setting of every metadata request of the loader lookups.
inline constexpr base::net::RetryPolicy kLoaderMetadataPolicy{
    .base_delay = std::chrono::milliseconds(300),
    .max_delay = std::chrono::milliseconds(3'000),
    .request_timeout = std::chrono::milliseconds(8'000),
    .max_attempts = 3,
    .rate_limit_multiplier = 2};

// The NeoForge repository's list of released versions, below its address.
inline constexpr std::string_view kNeoForgeReleasesPath =
    "/api/maven/versions/releases/net/neoforged/neoforge";

// The lock of one cache key ("fabric:1.20.1", "forge_game", ...), shared by
// every caller of that key. The caller locks it and holds it as long as it needs.
std::shared_ptr<std::mutex> loader_key_lock(std::string_view key);

// ---- loader versions of one game version, newest first ------------------------------------

base::Result<std::vector<FabricLoader>> fetch_fabric_loader_versions(std::string_view game_version);
// `stable` of each entry is whether its version is a release semantic version.
base::Result<std::vector<FabricLoader>> fetch_quilt_loader_versions(std::string_view game_version);
base::Result<std::vector<std::string>> fetch_neoforge_versions(std::string_view game_version);
// Without the game-version prefix (47.2.0, not 1.20.1-47.2.0).
base::Result<std::vector<std::string>> fetch_forge_versions(std::string_view game_version);

// The version an installation takes: the first stable Fabric or Quilt entry
// (else the first), the first NeoForge or Forge version. LoaderVersionNotFound
// for an empty list; a lookup failure is passed on.
base::Result<std::string> latest_fabric_version(std::string_view game_version);
base::Result<std::string> latest_quilt_version(std::string_view game_version);
base::Result<std::string> latest_neoforge_version(std::string_view game_version);
base::Result<std::string> latest_forge_version(std::string_view game_version);

// The loader version to install for a game version when none was given:
// "vanilla" for vanilla (no request), otherwise the loader's latest version.
base::Result<std::string> latest_loader_version(std::string_view game_version, db::LoaderType loader);

// ---- game versions each loader supports ----------------------------------------------------

// The stable game versions of the metadata service, in its order.
base::Result<std::vector<std::string>> fetch_fabric_game_versions();
base::Result<std::vector<std::string>> fetch_quilt_game_versions();
// The game versions of the released NeoForge / Forge versions, newest first.
base::Result<std::vector<std::string>> fetch_neoforge_game_versions();
base::Result<std::vector<std::string>> fetch_forge_game_versions();

// ---- interface commands --------------------------------------------------------------------

// The game versions a loader supports; empty for vanilla. InvalidConfig
// "Invalid loader: {}" for a name that is no loader.
base::Result<std::vector<std::string>> get_loader_supported_mc_versions(const std::string& loader);
// The loader's version texts for the game version; ["vanilla"] for vanilla.
base::Result<std::vector<std::string>> get_loader_versions(const std::string& minecraft_version,
                                                           const std::string& loader);

}  // namespace corvane::game
