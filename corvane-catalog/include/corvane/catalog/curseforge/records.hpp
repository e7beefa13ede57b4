// SPDX-License-Identifier: MIT
// The CurseForge catalogue's records as the catalogue sends them: mods, files,
// search pages, the reply envelopes and fingerprint matches. The JSON keys are
// the catalogue's own; the cache writes the records back in the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::catalog::curseforge {

struct CurseForgeDependency {
  std::uint64_t mod_id = 0;
  std::uint32_t relation_type = 0;
  bool operator==(const CurseForgeDependency&) const = default;
};
CORVANE_RECORD(CurseForgeDependency, "CurseForgeDependency", field(&CurseForgeDependency::mod_id, "modId"),
               field(&CurseForgeDependency::relation_type, "relationType"))

struct CurseForgeHash {
  std::string value;
  // The catalogue's algorithm code; 1 is SHA-1.
  std::uint32_t algo = 0;
  bool operator==(const CurseForgeHash&) const = default;
};
CORVANE_RECORD(CurseForgeHash, "CurseForgeHash", field(&CurseForgeHash::value, "value"),
               field(&CurseForgeHash::algo, "algo"))

// One downloadable file of a mod.
struct CurseForgeFile {
  std::uint64_t id = 0;
  std::string display_name;
  std::string file_name;
  std::string file_date;
  std::uint64_t file_length = 0;
  // The catalogue leaves it null for files whose authors opted out of third-party downloads.
  std::optional<std::string> download_url;
  // Game versions and loader names mixed, as the catalogue lists them.
  std::vector<std::string> game_versions;
  std::vector<CurseForgeDependency> dependencies;
  std::vector<CurseForgeHash> hashes;
  std::uint64_t download_count = 0;
  std::uint32_t file_fingerprint = 0;
  std::uint8_t release_type = 1;
  bool operator==(const CurseForgeFile&) const = default;
};
CORVANE_RECORD(CurseForgeFile, "CurseForgeFile", field(&CurseForgeFile::id, "id"),
               field(&CurseForgeFile::display_name, "displayName"),
               field(&CurseForgeFile::file_name, "fileName"), field(&CurseForgeFile::file_date, "fileDate"),
               field(&CurseForgeFile::file_length, "fileLength"),
               field(&CurseForgeFile::download_url, "downloadUrl"),
               field(&CurseForgeFile::game_versions, "gameVersions"),
               field(&CurseForgeFile::dependencies, "dependencies"), field(&CurseForgeFile::hashes, "hashes"),
               field(&CurseForgeFile::download_count, "downloadCount").defaulted(),
               field(&CurseForgeFile::file_fingerprint, "fileFingerprint").defaulted(),
               field(&CurseForgeFile::release_type, "releaseType").defaulted())

struct CurseForgeLogo {
  std::string url;
  std::string thumbnail_url;
  bool operator==(const CurseForgeLogo&) const = default;
};
CORVANE_RECORD(CurseForgeLogo, "CurseForgeLogo", field(&CurseForgeLogo::url, "url"),
               field(&CurseForgeLogo::thumbnail_url, "thumbnailUrl"))

struct CurseForgeAuthor {
  std::string name;
  std::string url;
  bool operator==(const CurseForgeAuthor&) const = default;
};
CORVANE_RECORD(CurseForgeAuthor, "CurseForgeAuthor", field(&CurseForgeAuthor::name, "name"),
               field(&CurseForgeAuthor::url, "url"))

struct CurseForgeCategory {
  std::uint32_t id = 0;
  std::string name;
  std::string slug;
  bool operator==(const CurseForgeCategory&) const = default;
};
CORVANE_RECORD(CurseForgeCategory, "CurseForgeCategory", field(&CurseForgeCategory::id, "id"),
               field(&CurseForgeCategory::name, "name"), field(&CurseForgeCategory::slug, "slug"))

struct CurseForgeLinks {
  std::optional<std::string> website_url;
  std::optional<std::string> wiki_url;
  std::optional<std::string> issues_url;
  std::optional<std::string> source_url;
  bool operator==(const CurseForgeLinks&) const = default;
};
CORVANE_RECORD(CurseForgeLinks, "CurseForgeLinks", field(&CurseForgeLinks::website_url, "websiteUrl"),
               field(&CurseForgeLinks::wiki_url, "wikiUrl"), field(&CurseForgeLinks::issues_url, "issuesUrl"),
               field(&CurseForgeLinks::source_url, "sourceUrl"))

struct CurseForgeScreenshot {
  std::uint64_t id = 0;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::string url;
  std::string thumbnail_url;
  bool operator==(const CurseForgeScreenshot&) const = default;
};
CORVANE_RECORD(CurseForgeScreenshot, "CurseForgeScreenshot", field(&CurseForgeScreenshot::id, "id"),
               field(&CurseForgeScreenshot::title, "title"),
               field(&CurseForgeScreenshot::description, "description"),
               field(&CurseForgeScreenshot::url, "url"),
               field(&CurseForgeScreenshot::thumbnail_url, "thumbnailUrl"))

// One mod project.
struct CurseForgeMod {
  std::uint64_t id = 0;
  std::string name;
  std::string slug;
  std::string summary;
  std::uint64_t download_count = 0;
  std::uint64_t thumbs_up_count = 0;
  std::optional<CurseForgeLogo> logo;
  std::vector<CurseForgeAuthor> authors;
  std::vector<CurseForgeCategory> categories;
  std::vector<CurseForgeFile> latest_files;
  CurseForgeLinks links;
  std::vector<CurseForgeScreenshot> screenshots;
  std::string date_created;
  std::string date_modified;
  bool operator==(const CurseForgeMod&) const = default;
};
CORVANE_RECORD(CurseForgeMod, "CurseForgeMod", field(&CurseForgeMod::id, "id"),
               field(&CurseForgeMod::name, "name"), field(&CurseForgeMod::slug, "slug"),
               field(&CurseForgeMod::summary, "summary"),
               field(&CurseForgeMod::download_count, "downloadCount"),
               field(&CurseForgeMod::thumbs_up_count, "thumbsUpCount"), field(&CurseForgeMod::logo, "logo"),
               field(&CurseForgeMod::authors, "authors"), field(&CurseForgeMod::categories, "categories"),
               field(&CurseForgeMod::latest_files, "latestFiles"),
               field(&CurseForgeMod::links, "links").defaulted(),
               field(&CurseForgeMod::screenshots, "screenshots").defaulted(),
               field(&CurseForgeMod::date_created, "dateCreated").defaulted(),
               field(&CurseForgeMod::date_modified, "dateModified").defaulted())

struct CurseForgePagination {
  std::uint32_t index = 0;
  std::uint32_t page_size = 0;
  std::uint32_t result_count = 0;
  std::uint32_t total_count = 0;
  bool operator==(const CurseForgePagination&) const = default;
};
CORVANE_RECORD(CurseForgePagination, "CurseForgePagination", field(&CurseForgePagination::index, "index"),
               field(&CurseForgePagination::page_size, "pageSize"),
               field(&CurseForgePagination::result_count, "resultCount"),
               field(&CurseForgePagination::total_count, "totalCount"))

// One page of a mod search.
struct CurseForgeSearchResult {
  std::vector<CurseForgeMod> data;
  CurseForgePagination pagination;
  bool operator==(const CurseForgeSearchResult&) const = default;
};
CORVANE_RECORD(CurseForgeSearchResult, "CurseForgeSearchResult", field(&CurseForgeSearchResult::data, "data"),
               field(&CurseForgeSearchResult::pagination, "pagination"))

// The envelope around most replies: the payload under "data".
template <class T>
struct CurseForgeResponse {
  T data{};
};
template <class T>
constexpr auto corvane_codec_describe(const CurseForgeResponse<T>*) {
  using ::corvane::base::codec::field;
  return ::corvane::base::codec::make_record<CurseForgeResponse<T>>(
      "CurseForgeResponse", false, field(&CurseForgeResponse<T>::data, "data"));
}

struct FingerprintMatch {
  // The mod the matched file belongs to.
  std::uint64_t id = 0;
  CurseForgeFile file;
  std::uint32_t fingerprint = 0;
  bool operator==(const FingerprintMatch&) const = default;
};
CORVANE_RECORD(FingerprintMatch, "FingerprintMatch", field(&FingerprintMatch::id, "id"),
               field(&FingerprintMatch::file, "file"),
               field(&FingerprintMatch::fingerprint, "fingerprint").defaulted())

struct FingerprintData {
  std::vector<FingerprintMatch> exact_matches;
  std::vector<std::uint32_t> exact_fingerprints;
};
CORVANE_RECORD(FingerprintData, "FingerprintData", field(&FingerprintData::exact_matches, "exactMatches"),
               field(&FingerprintData::exact_fingerprints, "exactFingerprints").defaulted())

struct FingerprintResponse {
  FingerprintData data;
};
CORVANE_RECORD(FingerprintResponse, "FingerprintResponse", field(&FingerprintResponse::data, "data"))

}  // namespace corvane::catalog::curseforge
