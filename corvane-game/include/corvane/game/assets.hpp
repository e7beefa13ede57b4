// SPDX-License-Identifier: MIT
// Asset trees by name, built from the shared objects store: the virtual tree
// of an index (at installation) and a game folder's legacy `resources` folder
// (at launch). Files are hard links to the objects, or copies where a link
// can't be made, and are never rewritten once present.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"

namespace corvane::game {

struct AssetEntry {
  std::string name;  // logical name: a relative path with forward slashes
  std::string hash;
};

// Builds the tree as one blocking job; single assets never fail it, only a
// failed job does (Io).
base::Status materialize_virtual_assets(std::vector<AssetEntry> entries,
                                        const std::filesystem::path& objects_dir,
                                        const std::filesystem::path& target_dir);

// The game folder's `resources` tree, for versions whose asset index is marked
// `map_to_resources` or `virtual`; nothing for a record without `assets` or
// whose index file is missing.
base::Status materialize_legacy_resources(const VersionJson& version, const std::filesystem::path& game_dir);

// The entries of every object of an index, in the map's order.
std::vector<AssetEntry> asset_entries(const AssetIndexJson& index);

// True when the hash can name an object file: at least two characters, all
// hexadecimal digits.
bool is_valid_asset_hash(std::string_view hash);

}  // namespace corvane::game
