// SPDX-License-Identifier: MIT
// The texts of mod loader versions: how NeoForge versions relate to game
// versions, how Forge names its jars and Maven versions, where a loader
// profile names its version, and the orders in which loader versions are
// listed (always newest first, by stable sorts).
#pragma once

#include <compare>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/types.hpp"
#include "corvane/game/loader_records.hpp"

namespace corvane::game {

// ---- NeoForge and game versions ---------------------------------------------------------

// The start every NeoForge version for the game version has: 1.20.1 gives
// 20.1, 1.21 gives 21.0, 26.1 gives 26.1.0, 26.1.2 stays 26.1.2; none for
// snapshots and anything not made of two or three numbers.
std::optional<std::string> neoforge_version_prefix(std::string_view game_version);
// The prefix, or the game version itself when it has none.
std::string neoforge_prefix_or_version(std::string_view game_version);
// The game version a NeoForge version is built for: 21.1.77 gives 1.21.1,
// 21.0.3-beta gives 1.21, 26.1.0.3 gives 26.1; none for other shapes.
std::optional<std::string> game_version_from_neoforge(std::string_view neoforge_version);
// The versions that start with the prefix as a whole word, in their order.
std::vector<std::string> filter_neoforge_versions(std::vector<std::string> versions, std::string_view prefix);
// InvalidConfig "NeoForge version {} is incompatible with Minecraft {}.
// Expected version starting with {}" unless the NeoForge version belongs to
// the game version; logs the outcome.
base::Status validate_neoforge_compatibility(std::string_view neoforge_version,
                                             std::string_view game_version);

// ---- Forge ------------------------------------------------------------------------------

// Whether a file name is a Forge jar of the game version (and of the loader
// version, when one is given and not blank); NeoForge names never match.
bool is_forge_jar_for_version(std::string_view file_name, std::string_view game_version,
                              std::optional<std::string_view> loader_version);

// The Forge versions of the game version in a maven-metadata.xml document,
// without their game-version prefix and suffix, newest first by their numbers,
// neighbours that are equal after sorting given once.
std::vector<std::string> versions_from_maven_metadata(std::string_view document,
                                                      std::string_view game_version);

// ---- profiles ---------------------------------------------------------------------------

// The loader version an installed loader's profile names (a version text of
// at most 64 letters, digits and "+-._"); none for vanilla and when the
// profile names none.
std::optional<std::string> loader_version_from_profile(db::LoaderType loader, std::string_view game_version,
                                                       const nlohmann::json& profile);

// ---- server loaders ---------------------------------------------------------------------

// The loaders a dedicated server can run, in the server installer's order.
enum class ServerLoaderType { Vanilla, Fabric, Forge, NeoForge, Quilt };
CORVANE_ENUM(ServerLoaderType, "ServerLoaderType", "vanilla", "fabric", "forge", "neoforge", "quilt")

std::string_view to_string(ServerLoaderType loader);
// Case-insensitive; any other name fails with "Unknown loader: {}" (the name
// as given), which the server module reports as its configuration error.
std::expected<ServerLoaderType, std::string> parse_server_loader_type(std::string_view text);

// ---- orders -----------------------------------------------------------------------------

// A loader version read as a semantic version, tolerating the loaders' habits:
// strictly; then with "-beta", "-alpha", "-rc" turned into build metadata; then
// the part before the first "-". Four-part Forge versions read in no way.
std::optional<base::Version> parse_version_tolerant(std::string_view text);

// Fabric entries newest first: semantic versions by precedence (build metadata
// last), then unreadable versions, stable before unstable, greater text first.
void sort_fabric_entries(std::vector<FabricLoader>& entries);
// Quilt entries: `stable` is whether the version is a semantic version without
// pre-release (whatever the service said), then the Fabric order.
std::vector<FabricLoader> sort_quilt_entries(std::vector<FabricLoader> entries);
// Forge and NeoForge versions newest first: those `parse_version_tolerant`
// reads by precedence, then the others, greater text first.
void sort_loader_version_texts(std::vector<std::string>& versions);
// Two versions by their dot-separated numbers: pieces that are not unsigned
// 32-bit numbers are skipped, and of two equal up to the shorter, the shorter
// is lower (21.0.0-beta reads as 21.0 and is lower than 21.0.1).
std::strong_ordering compare_dotted_versions(std::string_view a, std::string_view b);
// Game versions newest first by `compare_dotted_versions`.
void sort_game_versions_desc(std::vector<std::string>& versions);

}  // namespace corvane::game
