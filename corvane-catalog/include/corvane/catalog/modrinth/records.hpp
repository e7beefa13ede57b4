// SPDX-License-Identifier: MIT
// The Modrinth catalogue's records: projects, versions with their files and
// dependencies, and search pages. They are read strictly (a missing required
// key fails the record, unknown keys are skipped) and written whole, every key
// in declared order, so a record written into the response cache reads back
// equal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"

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

// One project of a search page. Hits carry no project id: the slug names them.
struct ModrinthSearchHit {
  std::string slug;
  std::string title;
  std::string description;
  std::vector<std::string> categories;
  std::string client_side;
  std::string server_side;
  std::string project_type;
  std::uint64_t downloads = 0;
  std::optional<std::string> icon_url;
  std::string author;
  std::vector<std::string> versions;
  std::uint64_t follows = 0;
  std::string date_created;
  std::string date_modified;
  std::optional<std::string> latest_version;
};
CORVANE_RECORD(ModrinthSearchHit, "ModrinthSearchHit", field(&ModrinthSearchHit::slug, "slug"),
               field(&ModrinthSearchHit::title, "title"),
               field(&ModrinthSearchHit::description, "description"),
               field(&ModrinthSearchHit::categories, "categories"),
               field(&ModrinthSearchHit::client_side, "client_side"),
               field(&ModrinthSearchHit::server_side, "server_side"),
               field(&ModrinthSearchHit::project_type, "project_type"),
               field(&ModrinthSearchHit::downloads, "downloads"),
               field(&ModrinthSearchHit::icon_url, "icon_url"), field(&ModrinthSearchHit::author, "author"),
               field(&ModrinthSearchHit::versions, "versions"), field(&ModrinthSearchHit::follows, "follows"),
               field(&ModrinthSearchHit::date_created, "date_created"),
               field(&ModrinthSearchHit::date_modified, "date_modified"),
               field(&ModrinthSearchHit::latest_version, "latest_version"))

// One page of a search.
struct ModrinthSearchResult {
  std::vector<ModrinthSearchHit> hits;
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
  std::uint32_t total_hits = 0;
};
CORVANE_RECORD(ModrinthSearchResult, "ModrinthSearchResult", field(&ModrinthSearchResult::hits, "hits"),
               field(&ModrinthSearchResult::offset, "offset"), field(&ModrinthSearchResult::limit, "limit"),
               field(&ModrinthSearchResult::total_hits, "total_hits"))

// The address a gallery image is shown from first, and the other one if any:
// the raw image (trimmed) when it is given and differs from `url`.
std::pair<std::string, std::optional<std::string>> pick_gallery_image_urls(
    const std::string& url, const std::optional<std::string>& raw_url);
std::pair<std::string, std::optional<std::string>> image_urls(const ModrinthGalleryImage& image);

}  // namespace corvane::catalog
