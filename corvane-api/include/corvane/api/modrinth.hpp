// SPDX-License-Identifier: MIT
// The Modrinth catalogue's version records and the lookups over them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/net.hpp"

namespace corvane::api {

struct ModrinthDependency {
  std::optional<std::string> version_id;
  std::optional<std::string> project_id;
  std::string dependency_type;
};
CORVANE_RECORD(ModrinthDependency, "ModrinthDependency", field(&ModrinthDependency::version_id, "version_id"),
               field(&ModrinthDependency::project_id, "project_id"),
               field(&ModrinthDependency::dependency_type, "dependency_type"))

struct ModrinthHashes {
  std::string sha1;
  std::string sha512;
};
CORVANE_RECORD(ModrinthHashes, "ModrinthHashes", field(&ModrinthHashes::sha1, "sha1"),
               field(&ModrinthHashes::sha512, "sha512"))

struct ModrinthFile {
  ModrinthHashes hashes;
  std::string url;
  std::string filename;
  bool primary = false;
  std::uint64_t size = 0;
};
CORVANE_RECORD(ModrinthFile, "ModrinthFile", field(&ModrinthFile::hashes, "hashes"),
               field(&ModrinthFile::url, "url"), field(&ModrinthFile::filename, "filename"),
               field(&ModrinthFile::primary, "primary"), field(&ModrinthFile::size, "size"))

// One version of a catalogue project.
struct ModrinthVersion {
  std::string id;
  std::string project_id;
  std::string name;
  std::string version_number;
  std::optional<std::string> changelog;
  std::vector<ModrinthDependency> dependencies;
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  std::vector<ModrinthFile> files;
  std::string date_published;
  std::uint64_t downloads = 0;
  // The catalogue's text ("release", "beta", ...), kept as given.
  std::string version_type;
};
CORVANE_RECORD(ModrinthVersion, "ModrinthVersion", field(&ModrinthVersion::id, "id"),
               field(&ModrinthVersion::project_id, "project_id"), field(&ModrinthVersion::name, "name"),
               field(&ModrinthVersion::version_number, "version_number"),
               field(&ModrinthVersion::changelog, "changelog"),
               field(&ModrinthVersion::dependencies, "dependencies"),
               field(&ModrinthVersion::game_versions, "game_versions"),
               field(&ModrinthVersion::loaders, "loaders"), field(&ModrinthVersion::files, "files"),
               field(&ModrinthVersion::date_published, "date_published"),
               field(&ModrinthVersion::downloads, "downloads"),
               field(&ModrinthVersion::version_type, "version_type"))

// The versions of the ids in one request; an empty list asks nothing.
base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids);

}  // namespace corvane::api

namespace corvane::base::net {
template <>
struct JsonBody<std::vector<api::ModrinthVersion>> {
  static std::expected<std::vector<api::ModrinthVersion>, std::string> decode(std::string_view text) {
    return codec::from_json<std::vector<api::ModrinthVersion>>(text);
  }
};
}  // namespace corvane::base::net
