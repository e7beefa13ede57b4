// SPDX-License-Identifier: MIT
// A mod's page as the mod browser shows it, from either catalogue: its long
// description, links and gallery, its versions with their release notes, and
// the projects its versions depend on. Mods installed from a file are found
// on Modrinth by the file's digest, else by its name. Nothing is kept here:
// the catalogue clients cache what they fetch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/catalog/modrinth/records.hpp"

namespace corvane::updates {

// How the page reads `body`.
enum class ContentFormat : std::uint8_t { Markdown, Html, Plaintext };
CORVANE_ENUM(ContentFormat, "ContentFormat", "markdown", "html", "plaintext")

struct WikiGalleryImage {
  // The picture to show large, and a smaller one when the catalogue has both.
  std::string url;
  std::optional<std::string> thumb_url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  bool featured = false;
};
CORVANE_RECORD(WikiGalleryImage, "WikiGalleryImage", field(&WikiGalleryImage::url, "url"),
               field(&WikiGalleryImage::thumb_url, "thumb_url"), field(&WikiGalleryImage::title, "title"),
               field(&WikiGalleryImage::description, "description"),
               field(&WikiGalleryImage::featured, "featured"))

struct ModWikiInfo {
  std::string mod_name;
  std::string slug;
  std::optional<std::string> author;
  std::string body;
  ContentFormat content_format = ContentFormat::Markdown;
  std::optional<std::string> project_url;
  std::optional<std::string> wiki_url;
  std::optional<std::string> discord_url = std::nullopt;
  std::optional<std::string> issues_url;
  std::optional<std::string> source_url;
  std::optional<catalog::ModrinthLicense> license = std::nullopt;
  std::vector<std::string> categories;
  std::vector<WikiGalleryImage> gallery = {};
  std::uint64_t downloads = 0;
  std::uint64_t followers = 0;
  std::optional<std::string> date_created;
  std::optional<std::string> date_modified;
};
CORVANE_RECORD(ModWikiInfo, "ModWikiInfo", field(&ModWikiInfo::mod_name, "mod_name"),
               field(&ModWikiInfo::slug, "slug"), field(&ModWikiInfo::author, "author"),
               field(&ModWikiInfo::body, "body"), field(&ModWikiInfo::content_format, "content_format"),
               field(&ModWikiInfo::project_url, "project_url"), field(&ModWikiInfo::wiki_url, "wiki_url"),
               field(&ModWikiInfo::discord_url, "discord_url"), field(&ModWikiInfo::issues_url, "issues_url"),
               field(&ModWikiInfo::source_url, "source_url"), field(&ModWikiInfo::license, "license"),
               field(&ModWikiInfo::categories, "categories"), field(&ModWikiInfo::gallery, "gallery"),
               field(&ModWikiInfo::downloads, "downloads"), field(&ModWikiInfo::followers, "followers"),
               field(&ModWikiInfo::date_created, "date_created"),
               field(&ModWikiInfo::date_modified, "date_modified"))

// One version (Modrinth) or file (CurseForge) with its release notes.
struct ChangelogEntry {
  std::string id;
  std::string version_number;
  std::string version_name;
  std::optional<std::string> changelog;
  std::string date_published;
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  std::uint64_t downloads = 0;
  std::uint64_t file_size = 0;
  std::optional<std::string> download_url = std::nullopt;
  std::optional<std::string> file_name = std::nullopt;
  std::optional<std::string> version_type;
};
CORVANE_RECORD(ChangelogEntry, "ChangelogEntry", field(&ChangelogEntry::id, "id"),
               field(&ChangelogEntry::version_number, "version_number"),
               field(&ChangelogEntry::version_name, "version_name"),
               field(&ChangelogEntry::changelog, "changelog"),
               field(&ChangelogEntry::date_published, "date_published"),
               field(&ChangelogEntry::game_versions, "game_versions"),
               field(&ChangelogEntry::loaders, "loaders"), field(&ChangelogEntry::downloads, "downloads"),
               field(&ChangelogEntry::file_size, "file_size"),
               field(&ChangelogEntry::download_url, "download_url"),
               field(&ChangelogEntry::file_name, "file_name"),
               field(&ChangelogEntry::version_type, "version_type"))

// One project a version depends on.
struct ProjectDependency {
  std::string project_id;
  std::string slug;
  std::string name;
  std::optional<std::string> icon_url;
  // "required", "optional", "embedded", "incompatible" as the catalogue has it.
  std::string dependency_type;
  std::optional<std::string> version_id;
};
CORVANE_RECORD(ProjectDependency, "ProjectDependency", field(&ProjectDependency::project_id, "project_id"),
               field(&ProjectDependency::slug, "slug"), field(&ProjectDependency::name, "name"),
               field(&ProjectDependency::icon_url, "icon_url"),
               field(&ProjectDependency::dependency_type, "dependency_type"),
               field(&ProjectDependency::version_id, "version_id"))

// `source` is "modrinth", "curseforge" (`slug` is then the mod id in
// decimal), "local" or "modpack" (`slug` is the jar's file name and
// `file_hash` its SHA-1 or SHA-512).
base::Result<ModWikiInfo> get_mod_wiki(std::string slug, std::string source,
                                       std::optional<std::string> file_hash);
// The first `limit` (20 when none) versions or files, in the catalogue's order.
base::Result<std::vector<ChangelogEntry>> get_mod_changelog(std::string slug, std::string source,
                                                            std::optional<std::uint32_t> limit,
                                                            std::optional<std::string> file_hash);

// What the named version, else the first fitting one, depends on, one level
// deep. Projects the catalogue cannot resolve are left out.
base::Result<std::vector<ProjectDependency>> get_project_dependencies(
    std::string slug, std::string source, std::optional<std::string> minecraft_version,
    std::optional<std::string> loader, std::optional<std::string> version_id);

// A text document for the page (a README, a changelog file). Only https
// addresses on public hosts are fetched, or addresses under the catalogue
// endpoints the launcher is configured with; redirects are not followed.
base::Result<std::string> fetch_remote_text(std::string url);

}  // namespace corvane::updates
