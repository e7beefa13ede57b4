// SPDX-License-Identifier: MIT
// The Modrinth catalogue's version records and the lookups over them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/net.hpp"

namespace corvane::catalog {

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

struct ModrinthLicense {
  std::string id;
  std::string name;
  std::optional<std::string> url;
};
CORVANE_RECORD(ModrinthLicense, "ModrinthLicense", field(&ModrinthLicense::id, "id"),
               field(&ModrinthLicense::name, "name"), field(&ModrinthLicense::url, "url"))

struct ModrinthGalleryImage {
  std::string url;
  std::optional<std::string> raw_url;
  bool featured = false;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::int32_t ordering = 0;
};
CORVANE_RECORD(ModrinthGalleryImage, "ModrinthGalleryImage", field(&ModrinthGalleryImage::url, "url"),
               field(&ModrinthGalleryImage::raw_url, "raw_url"),
               field(&ModrinthGalleryImage::featured, "featured"),
               field(&ModrinthGalleryImage::title, "title"),
               field(&ModrinthGalleryImage::description, "description"),
               field(&ModrinthGalleryImage::ordering, "ordering"))

struct ModrinthDonationUrl {
  std::string id;
  std::string platform;
  std::string url;
};
CORVANE_RECORD(ModrinthDonationUrl, "ModrinthDonationUrl", field(&ModrinthDonationUrl::id, "id"),
               field(&ModrinthDonationUrl::platform, "platform"), field(&ModrinthDonationUrl::url, "url"))

// One catalogue project; texts are kept exactly as the catalogue sends them.
struct ModrinthProject {
  std::string id;
  std::string slug;
  std::string title;
  std::string description;
  std::vector<std::string> categories;
  std::string client_side;
  std::string server_side;
  std::uint64_t downloads = 0;
  std::uint64_t followers = 0;
  std::optional<std::string> icon_url;
  std::string body;
  std::string project_type;
  ModrinthLicense license;
  std::vector<std::string> versions;
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  std::string published;
  std::string updated;
  std::vector<ModrinthGalleryImage> gallery;
  std::optional<std::string> source_url;
  std::optional<std::string> wiki_url;
  std::optional<std::string> discord_url;
  std::optional<std::string> issues_url;
  std::vector<ModrinthDonationUrl> donation_urls;
};
CORVANE_RECORD(
    ModrinthProject, "ModrinthProject", field(&ModrinthProject::id, "id"),
    field(&ModrinthProject::slug, "slug"), field(&ModrinthProject::title, "title"),
    field(&ModrinthProject::description, "description"), field(&ModrinthProject::categories, "categories"),
    field(&ModrinthProject::client_side, "client_side"), field(&ModrinthProject::server_side, "server_side"),
    field(&ModrinthProject::downloads, "downloads"), field(&ModrinthProject::followers, "followers"),
    field(&ModrinthProject::icon_url, "icon_url"), field(&ModrinthProject::body, "body"),
    field(&ModrinthProject::project_type, "project_type"), field(&ModrinthProject::license, "license"),
    field(&ModrinthProject::versions, "versions"),
    field(&ModrinthProject::game_versions, "game_versions").defaulted(),
    field(&ModrinthProject::loaders, "loaders").defaulted(),
    field(&ModrinthProject::published, "published").defaulted(),
    field(&ModrinthProject::updated, "updated").defaulted(),
    field(&ModrinthProject::gallery, "gallery").defaulted(),
    field(&ModrinthProject::source_url, "source_url"), field(&ModrinthProject::wiki_url, "wiki_url"),
    field(&ModrinthProject::discord_url, "discord_url"), field(&ModrinthProject::issues_url, "issues_url"),
    field(&ModrinthProject::donation_urls, "donation_urls").defaulted())

// The versions of the ids in one request; an empty list asks nothing.
base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids);

// The projects of the ids in one request; an empty list asks nothing.
base::Result<std::vector<ModrinthProject>> fetch_modrinth_projects(const std::vector<std::string>& ids);

// The versions local files belong to, found by their digests ("sha1" or
// "sha512"): one entry for each digest the catalogue knows. One request,
// also for an empty list.
base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm);

}  // namespace corvane::catalog

namespace corvane::base::net {
// Catalogue replies read straight into their records.
template <class T>
struct JsonBody<T, std::enable_if_t<std::is_same_v<T, std::vector<catalog::ModrinthVersion>> ||
                                    std::is_same_v<T, std::vector<catalog::ModrinthProject>> ||
                                    std::is_same_v<T, std::map<std::string, catalog::ModrinthVersion>>>> {
  static std::expected<T, std::string> decode(std::string_view text) { return codec::from_json<T>(text); }
};
}  // namespace corvane::base::net
