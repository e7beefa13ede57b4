// SPDX-License-Identifier: MIT
// Finding a mod by name in either catalogue with a downloadable file for each
// hit, and telling where a local mod file comes from: Modrinth by its SHA-1,
// else CurseForge by its fingerprint.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::catalog::curseforge {

enum class ApiSource : std::uint8_t { Modrinth, Curseforge };
CORVANE_ENUM(ApiSource, "ApiSource", "modrinth", "curseforge")

// One hit of the name search, paired with a file of the mod.
struct ModNameSearchHit {
  std::string project_id;
  std::string slug;
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> version_id;
  std::optional<std::string> download_url;
  std::optional<std::string> file_name;
  std::uint64_t file_size = 0;
  ApiSource source = ApiSource::Curseforge;
  std::optional<std::string> icon_url;
  bool operator==(const ModNameSearchHit&) const = default;
};
CORVANE_RECORD(ModNameSearchHit, "ModNameSearchHit", field(&ModNameSearchHit::project_id, "project_id"),
               field(&ModNameSearchHit::slug, "slug"), field(&ModNameSearchHit::name, "name"),
               field(&ModNameSearchHit::version, "version"),
               field(&ModNameSearchHit::version_id, "version_id"),
               field(&ModNameSearchHit::download_url, "download_url"),
               field(&ModNameSearchHit::file_name, "file_name"),
               field(&ModNameSearchHit::file_size, "file_size"), field(&ModNameSearchHit::source, "source"),
               field(&ModNameSearchHit::icon_url, "icon_url"))

// A hit from one element of a CurseForge search reply's "data", with the
// mod's first latest file; none when the element lacks an id, names or a file.
std::optional<ModNameSearchHit> parse_search_hit(const nlohmann::json& element);

// At most five hits of the catalogue for the name, narrowed to a game version
// and a loader when given.
base::Result<std::vector<ModNameSearchHit>> search_mod_by_name(std::string name, ApiSource source,
                                                               std::optional<std::string> minecraft_version,
                                                               std::optional<std::string> loader);

struct ModFileVerification {
  bool verified = false;
  // "modrinth", "curseforge" or "unknown".
  std::string platform;
  std::optional<std::string> project_name;
  std::optional<std::string> project_slug;
  std::optional<std::string> version;
  // The id the jar's own metadata declares.
  std::optional<std::string> mod_id;
  bool operator==(const ModFileVerification&) const = default;
};
CORVANE_RECORD(ModFileVerification, "ModFileVerification", field(&ModFileVerification::verified, "verified"),
               field(&ModFileVerification::platform, "platform"),
               field(&ModFileVerification::project_name, "project_name"),
               field(&ModFileVerification::project_slug, "project_slug"),
               field(&ModFileVerification::version, "version"), field(&ModFileVerification::mod_id, "mod_id"))

// Reads the mod id a jar declares; the mods library knows the metadata
// formats, so the application hands its reader over at start-up.
using ModIdReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;
void set_mod_id_reader(ModIdReader reader);

// Where the file comes from. Fails only when the file cannot be hashed; a
// file neither catalogue knows is "unknown".
base::Result<ModFileVerification> verify_mod_file(std::string file_path);

}  // namespace corvane::catalog::curseforge
