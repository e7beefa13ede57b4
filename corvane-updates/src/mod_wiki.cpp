// SPDX-License-Identifier: MIT
#include "corvane/updates/mod_wiki.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <string_view>
#include <utility>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/modrinth/client.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::updates {
namespace {

namespace cf = catalog::curseforge;

// Release notes are fetched one file at a time, so only the newest few get them.
constexpr std::size_t kCurseForgeChangelogs = 5;
constexpr std::uint32_t kDefaultChangelogLimit = 20;

std::optional<std::string> unless_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

// The Modrinth project the file belongs to, by its digest; none on any failure.
std::optional<std::string> find_modrinth_slug_by_hash(const std::string& hash) {
  auto versions = catalog::fetch_modrinth_versions_by_hashes({hash}, hash.size() == 40 ? "sha1" : "sha512");
  if (!versions || versions->empty()) return std::nullopt;
  auto project = catalog::fetch_modrinth_project(versions->begin()->second.project_id);
  if (!project) return std::nullopt;
  return project->slug;
}

// The search text of a jar's name: "sodium-fabric-0.5.3.jar" is "sodium".
std::string search_text_of(std::string_view file_name) {
  while (file_name.ends_with(".jar")) file_name.remove_suffix(4);
  file_name = file_name.substr(0, file_name.find_first_of("-_+"));
  return base::to_lower_unicode(file_name);
}

base::Result<std::string> find_modrinth_slug_by_name(const std::string& file_name) {
  const std::string text = search_text_of(file_name);
  auto found = catalog::search_modrinth(text, std::nullopt, std::nullopt, 5, 0);
  if (found) {
    // The catalogue's order decides: the first hit that resembles the text wins.
    for (const auto& hit : found->hits) {
      const std::string slug = base::to_lower_unicode(hit.slug);
      const std::string title = base::to_lower_unicode(hit.title);
      if (slug == text || title == text || slug.contains(text) || text.contains(slug) ||
          title.contains(text)) {
        return hit.slug;
      }
    }
  }
  return std::unexpected(base::LauncherError::invalid_config(
      fmt::format("Could not find mod '{}' on Modrinth. Try searching manually.", file_name)));
}

// Either catalogue's id of the mod the arguments name.
struct ResolvedMod {
  bool curseforge = false;
  std::string modrinth_id = {};
  std::uint64_t curseforge_id = 0;
};

base::Result<ResolvedMod> resolve(const std::string& slug, const std::string& source,
                                  const std::optional<std::string>& file_hash) {
  if (source == "modrinth") return ResolvedMod{.modrinth_id = slug};
  if (source == "curseforge") {
    const auto id = cf::parse_project_id(slug);
    if (!id) return std::unexpected(base::LauncherError::invalid_config("Invalid CurseForge mod ID"));
    return ResolvedMod{.curseforge = true, .curseforge_id = *id};
  }
  if (source == "local" || source == "modpack") {
    if (file_hash) {
      if (auto found = find_modrinth_slug_by_hash(*file_hash))
        return ResolvedMod{.modrinth_id = std::move(*found)};
    }
    auto found = find_modrinth_slug_by_name(slug);
    if (!found) return std::unexpected(std::move(found.error()));
    return ResolvedMod{.modrinth_id = std::move(*found)};
  }
  return std::unexpected(base::LauncherError::invalid_config(fmt::format("Unknown source: {}", source)));
}

std::string site_page(std::string_view endpoint, std::string_view path, const std::string& slug) {
  return fmt::format("{}{}{}", settings::endpoint_address(endpoint), path, base::percent_encode(slug));
}

base::Result<ModWikiInfo> modrinth_wiki(const std::string& id_or_slug) {
  auto project = catalog::fetch_modrinth_project(id_or_slug);
  if (!project) return std::unexpected(std::move(project.error()));
  std::optional<std::string> author;
  // The author is known only to the search; a different first hit says nothing.
  if (auto found = catalog::search_modrinth(id_or_slug, std::nullopt, std::nullopt, 1, 0);
      found && !found->hits.empty() && found->hits.front().slug == project->slug) {
    author = found->hits.front().author;
  }
  ModWikiInfo info{.mod_name = project->title,
                   .slug = project->slug,
                   .author = std::move(author),
                   .body = project->body,
                   .content_format = ContentFormat::Markdown,
                   .project_url = site_page(base::endpoints::kModrinthSite, "/mod/", project->slug),
                   .wiki_url = project->wiki_url,
                   .discord_url = project->discord_url,
                   .issues_url = project->issues_url,
                   .source_url = project->source_url,
                   .license = project->license,
                   .categories = project->categories,
                   .downloads = project->downloads,
                   .followers = project->followers,
                   .date_created = unless_empty(project->published),
                   .date_modified = unless_empty(project->updated)};
  for (const auto& image : project->gallery) {
    auto [url, thumb] = catalog::image_urls(image);
    info.gallery.push_back(WikiGalleryImage{.url = std::move(url),
                                            .thumb_url = std::move(thumb),
                                            .title = image.title,
                                            .description = image.description,
                                            .featured = image.featured});
  }
  return info;
}

base::Result<ModWikiInfo> curseforge_wiki(std::uint64_t mod_id) {
  auto mod = cf::fetch_mod(mod_id);
  if (!mod) return std::unexpected(std::move(mod.error()));
  ModWikiInfo info{
      .mod_name = mod->name,
      .slug = mod->slug,
      .author = mod->authors.empty() ? std::nullopt : std::optional(mod->authors.front().name),
      .body = mod->summary,
      .content_format = ContentFormat::Plaintext,
      .project_url = site_page(base::endpoints::kCurseForgeSite, "/minecraft/mc-mods/", mod->slug),
      .wiki_url = mod->links.wiki_url,
      .issues_url = mod->links.issues_url,
      .source_url = mod->links.source_url,
      .categories = cf::category_names(*mod),
      .downloads = mod->download_count,
      .followers = mod->thumbs_up_count,
      .date_created = unless_empty(mod->date_created),
      .date_modified = unless_empty(mod->date_modified)};
  for (const auto& shot : mod->screenshots) {
    const bool own_thumb = !shot.thumbnail_url.empty() && shot.thumbnail_url != shot.url;
    info.gallery.push_back(
        WikiGalleryImage{.url = shot.url,
                         .thumb_url = own_thumb ? std::optional(shot.thumbnail_url) : std::nullopt,
                         .title = shot.title,
                         .description = shot.description,
                         .featured = false});
  }
  return info;
}

ChangelogEntry modrinth_entry(const catalog::ModrinthVersion& version) {
  ChangelogEntry entry{.id = version.id,
                       .version_number = version.version_number,
                       .version_name = version.name,
                       .changelog = version.changelog,
                       .date_published = version.date_published,
                       .game_versions = version.game_versions,
                       .loaders = version.loaders,
                       .downloads = version.downloads,
                       .version_type = version.version_type};
  auto file = std::ranges::find_if(version.files, &catalog::ModrinthFile::primary);
  if (file == version.files.end() && !version.files.empty()) file = version.files.begin();
  if (file != version.files.end()) {
    entry.file_size = file->size;
    entry.download_url = file->url;
    entry.file_name = file->filename;
  }
  return entry;
}

std::optional<std::string> release_type_name(std::uint8_t type) {
  switch (type) {
    case 1: return "release";
    case 2: return "beta";
    case 3: return "alpha";
    default: return std::nullopt;
  }
}

ChangelogEntry curseforge_entry(const cf::CurseForgeFile& file, std::optional<std::string> changelog) {
  auto [loaders, game_versions] = cf::split_loaders_and_versions(file.game_versions);
  return ChangelogEntry{.id = std::to_string(file.id),
                        .version_number = file.display_name,
                        .version_name = file.display_name,
                        .changelog = std::move(changelog),
                        .date_published = file.file_date,
                        .game_versions = std::move(game_versions),
                        .loaders = std::move(loaders),
                        .downloads = file.download_count,
                        .file_size = file.file_length,
                        .download_url = file.download_url,
                        .file_name = file.file_name,
                        .version_type = release_type_name(file.release_type)};
}

base::Result<std::vector<ChangelogEntry>> modrinth_changelog(const std::string& id_or_slug,
                                                             std::uint32_t limit) {
  auto versions = catalog::fetch_modrinth_project_versions(id_or_slug, std::nullopt, std::nullopt);
  if (!versions) return std::unexpected(std::move(versions.error()));
  std::vector<ChangelogEntry> entries;
  for (const auto& version : *versions | std::views::take(limit)) entries.push_back(modrinth_entry(version));
  return entries;
}

base::Result<std::vector<ChangelogEntry>> curseforge_changelog(std::uint64_t mod_id, std::uint32_t limit) {
  auto files = cf::fetch_mod_files(mod_id, std::nullopt, std::nullopt);
  if (!files) return std::unexpected(std::move(files.error()));
  std::vector<ChangelogEntry> entries;
  for (const auto& file : *files | std::views::take(limit)) {
    std::optional<std::string> notes;
    if (entries.size() < kCurseForgeChangelogs) notes = cf::fetch_changelog(mod_id, file.id);
    entries.push_back(curseforge_entry(file, std::move(notes)));
  }
  return entries;
}

}  // namespace

base::Result<ModWikiInfo> get_mod_wiki(std::string slug, std::string source,
                                       std::optional<std::string> file_hash) {
  auto mod = resolve(slug, source, file_hash);
  if (!mod) return std::unexpected(std::move(mod.error()));
  return mod->curseforge ? curseforge_wiki(mod->curseforge_id) : modrinth_wiki(mod->modrinth_id);
}

base::Result<std::vector<ChangelogEntry>> get_mod_changelog(std::string slug, std::string source,
                                                            std::optional<std::uint32_t> limit,
                                                            std::optional<std::string> file_hash) {
  auto mod = resolve(slug, source, file_hash);
  if (!mod) return std::unexpected(std::move(mod.error()));
  const std::uint32_t count = limit.value_or(kDefaultChangelogLimit);
  return mod->curseforge ? curseforge_changelog(mod->curseforge_id, count)
                         : modrinth_changelog(mod->modrinth_id, count);
}

}  // namespace corvane::updates
