// SPDX-License-Identifier: MIT
// The game's version manifest and the versions cache (`minecraft_versions`):
// refreshed at most once a day, served stale when the service can't be
// reached, and asked for the address of a version's record.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"

namespace corvane::game {

// Where the manifest lies on the game's metadata service.
inline constexpr std::string_view kVersionManifestPath = "/mc/game/version_manifest_v2.json";

struct LatestVersions {
  std::string release;
  std::string snapshot;
};
CORVANE_RECORD(LatestVersions, "LatestVersions", field(&LatestVersions::release, "release"),
               field(&LatestVersions::snapshot, "snapshot"))

struct VersionManifestEntry {
  std::string id;
  std::string type;
  std::string url;
  std::string time;
  std::string release_time;
};
CORVANE_RECORD(VersionManifestEntry, "VersionManifestEntry", field(&VersionManifestEntry::id, "id"),
               field(&VersionManifestEntry::type, "type"), field(&VersionManifestEntry::url, "url"),
               field(&VersionManifestEntry::time, "time"),
               field(&VersionManifestEntry::release_time, "releaseTime"))

struct VersionManifest {
  LatestVersions latest;
  std::vector<VersionManifestEntry> versions;

  static Decoded<VersionManifest> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(VersionManifest, "VersionManifest", field(&VersionManifest::latest, "latest"),
               field(&VersionManifest::versions, "versions"))

// Brings the cache up to date when it is older than a day.
base::Status fetch_minecraft_version_manifest();

// The record address cached for the id; Database "Query returned no rows" when
// the id is not cached. Blocking.
base::Result<std::string> lookup_version_url(std::string_view version_id);

// The record address of a version, fetching the version list first when the
// id is not cached yet (a first start whose list is still on its way, or a
// version released since the last refresh). Not for the blocking pool.
base::Result<std::string> resolve_version_url(std::string_view version_id);

// The Java major version the cache records for a game version: 8, 16, 17 or 21,
// by the second dot-separated number of the id.
std::uint32_t java_major_by_minor(std::string_view version_id);

// Blocking jobs of the refresh, each on one pooled connection.
base::Result<bool> versions_cache_needs_refresh(
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
base::Result<bool> has_cached_versions();
base::Status store_manifest_versions(const std::vector<VersionManifestEntry>& entries);

// An RFC 3339 date and time ("T", "t" or a space between date and time,
// optional fraction, "Z"/"z" or a numeric offset); none when malformed.
std::optional<std::chrono::system_clock::time_point> parse_rfc3339(std::string_view text);

// The SHA-1 the metadata service's content address of a record names: the
// folder holding the file, when it is 40 hexadecimal digits.
std::optional<std::string> record_sha1_from_url(std::string_view url);

}  // namespace corvane::game
