// SPDX-License-Identifier: MIT
// Catalogue data turned into what the rest of the program downloads or shows:
// file-CDN addresses, loader ids of modpack manifests, loader names among a
// file's game versions, category names, and the catalogue's loader types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/catalog/curseforge/records.hpp"

namespace corvane::catalog::curseforge {

// One file as the batch file lookup reads it.
struct CurseForgeBatchFile {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> mod_id;
  // Never empty.
  std::string file_name;
  std::optional<std::string> display_name;
  // None when the catalogue gives no address (its authors keep files off
  // third-party downloads); `file_download_url` falls back to the CDN.
  std::optional<std::string> download_url;
  std::optional<std::uint64_t> file_length;
  std::optional<std::string> sha1;
  bool operator==(const CurseForgeBatchFile&) const = default;
};

// The catalogue's loader type of a loader name (case ignored): forge 1,
// fabric 4, quilt 5, neoforge 6; none for any other name.
std::optional<std::int32_t> loader_type(std::string_view loader);
// "&gameVersion={percent-encoded}" when a game version is given (even an
// empty one), then "&modLoaderType={type}" when the loader has a type.
std::string version_filters(const std::optional<std::string>& game_version,
                            const std::optional<std::string>& loader);

// "{cdn}files/{id / 1000}/{id % 1000}/{file name}", the name unchanged.
std::string cdn_url(std::uint64_t file_id, std::string_view file_name);
// The catalogue's own address of the file, else its CDN address.
std::string file_download_url(const CurseForgeBatchFile& file);

// "Forge-47.2.0" gives ("forge", "47.2.0"): the loader word in lower case and
// the rest as written. None for another loader or a bare word.
std::optional<std::pair<std::string, std::string>> parse_loader_id(std::string_view loader_id);

// The entries that are loader names, and the entries that name no loader at
// all (an entry such as "NeoForged" is in neither list).
std::pair<std::vector<std::string>, std::vector<std::string>> split_loaders_and_versions(
    const std::vector<std::string>& game_versions);

// The display names of the mod's categories that the program knows, in order.
std::vector<std::string> category_names(const CurseForgeMod& mod);

}  // namespace corvane::catalog::curseforge
