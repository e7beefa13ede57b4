// SPDX-License-Identifier: MIT
// What the loaders' metadata services and installers publish, as records: the
// loader lists of the Fabric and Quilt services, the NeoForge repository's
// version list, the game versions a metadata service knows, and the parts of a
// Forge or NeoForge installer profile that name its libraries. The launch
// profiles a loader instance keeps are in version_profiles.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::game {

// One loader version of the Fabric or Quilt metadata service.
struct FabricLoader {
  std::optional<std::string> separator;
  std::optional<std::uint32_t> build;
  std::optional<std::string> maven;
  std::string version;
  bool stable = false;
};
CORVANE_RECORD(FabricLoader, "FabricLoader", field(&FabricLoader::separator, "separator"),
               field(&FabricLoader::build, "build"), field(&FabricLoader::maven, "maven"),
               field(&FabricLoader::version, "version"), field(&FabricLoader::stable, "stable").defaulted())

// One entry of a loader list; the entry's other members (intermediary and so
// on) are not read.
struct FabricLoaderResponse {
  FabricLoader loader;

  // The whole answer: a JSON array of entries.
  static base::codec::Decoded<std::vector<FabricLoaderResponse>> list_from_json_slice(
      std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(FabricLoaderResponse, "FabricLoaderResponse", field(&FabricLoaderResponse::loader, "loader"))

// The NeoForge repository's list of released versions, oldest first.
struct NeoForgeApiResponse {
  std::vector<std::string> versions;
  bool is_snapshot = false;

  static base::codec::Decoded<NeoForgeApiResponse> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(NeoForgeApiResponse, "NeoForgeApiResponse", field(&NeoForgeApiResponse::versions, "versions"),
               field(&NeoForgeApiResponse::is_snapshot, "isSnapshot"))

// One game version a Fabric or Quilt metadata service knows.
struct GameVersion {
  std::string version;
  bool stable = false;
};
CORVANE_RECORD(GameVersion, "GameVersion", field(&GameVersion::version, "version"),
               field(&GameVersion::stable, "stable"))

// The downloadable jar of an installer library; `url` may be empty (the
// installer builds that jar itself).
struct ForgeLibraryArtifact {
  std::string path;
  std::string url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
};
CORVANE_RECORD(ForgeLibraryArtifact, "ForgeLibraryArtifact", field(&ForgeLibraryArtifact::path, "path"),
               field(&ForgeLibraryArtifact::url, "url"), field(&ForgeLibraryArtifact::sha1, "sha1"),
               field(&ForgeLibraryArtifact::size, "size"))

struct ForgeLibraryDownloads {
  std::optional<ForgeLibraryArtifact> artifact;
};
CORVANE_RECORD(ForgeLibraryDownloads, "ForgeLibraryDownloads",
               field(&ForgeLibraryDownloads::artifact, "artifact"))

struct ForgeInstallLibrary {
  std::string name;
  std::optional<ForgeLibraryDownloads> downloads;
};
CORVANE_RECORD(ForgeInstallLibrary, "ForgeInstallLibrary", field(&ForgeInstallLibrary::name, "name"),
               field(&ForgeInstallLibrary::downloads, "downloads"))

// An installer's install_profile.json or version.json, of which only the
// libraries are read (version.json has no `spec`).
struct ForgeInstallProfile {
  std::optional<std::uint32_t> spec;
  std::vector<ForgeInstallLibrary> libraries;

  static base::codec::Decoded<ForgeInstallProfile> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(ForgeInstallProfile, "ForgeInstallProfile", field(&ForgeInstallProfile::spec, "spec"),
               field(&ForgeInstallProfile::libraries, "libraries").defaulted())

}  // namespace corvane::game
