// SPDX-License-Identifier: MIT
// Maven coordinates and the repositories loader libraries come from: where a
// coordinate's file lies in a repository (refusing coordinates that would lead
// out of it), which repository may be asked for which path, and the same file's
// address on the Maven mirror.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::game {

// Log target of the loader lookups and installers.
inline constexpr std::string_view kLoaderLogTarget = "corvane_game::loaders";

// "group:artifact:version[:classifier][@extension]" as a repository path
// ("g/roup/artifact/version/artifact-version[-classifier].extension"). None
// for fewer than three fields, and none with the warning "Unsafe Maven
// coordinate rejected (possible traversal): {}" when the path would not stay
// inside the repository. (A library's identity without its version is
// `library_key` in version.hpp.)
std::optional<std::string> maven_coordinate_to_path(std::string_view coordinate);

// The base addresses of the repositories loader libraries are fetched from,
// without a trailing "/". An empty base is a repository that is not used.
struct MavenRepositories {
  std::string fabric;
  std::string quilt;           // with its "/repository/release" path
  std::string forge;           // the Forge Maven host
  std::string forge_files;     // the Forge file host's "/maven"
  std::string neoforge;        // with its "/releases" path
  std::string central;         // Maven Central, "/maven2"
  std::string central_alt;     // Maven Central's second host name, "/maven2"
  std::string game_libraries;  // the game's library server
  std::string mirror;          // the Maven mirror, "/maven"

  // The bases as the endpoint settings give them. Reads the settings table.
  static MavenRepositories from_settings();
};

// Whether the repository at `base` may be asked for `path`: the mirror, Maven
// Central and unknown hosts serve everything; the loader repositories serve
// only their own groups.
bool repository_serves_path(const MavenRepositories& repos, std::string_view base, std::string_view path);

// The address moved onto the mirror, for an address inside one of the known
// repositories; none for any other address (or when no mirror is set).
std::optional<std::string> mirror_url_for(const MavenRepositories& repos, std::string_view url);

}  // namespace corvane::game
