// SPDX-License-Identifier: MIT
#include "corvane/mods/mod_search.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/catalog/modrinth/client.hpp"

namespace corvane::mods {
namespace {

namespace cf = catalog::curseforge;

constexpr std::string_view kSearchLog = "corvane_lib::commands::mods";

ModrinthModHit modrinth_hit(const catalog::ModrinthSearchHit& hit) {
  return ModrinthModHit{.author = hit.author,
                        .categories = hit.categories,
                        .client_side = hit.client_side,
                        .date_created = hit.date_created,
                        .date_modified = hit.date_modified,
                        .description = hit.description,
                        .downloads = hit.downloads,
                        .follows = hit.follows,
                        .icon_url = hit.icon_url,
                        .latest_version = hit.latest_version,
                        .project_type = hit.project_type,
                        .server_side = hit.server_side,
                        .slug = hit.slug,
                        .title = hit.title,
                        .versions = hit.versions};
}

ModrinthExactMatch exact_match(const catalog::ModrinthProject& project) {
  return ModrinthExactMatch{.hit = {.author = "",
                                    .categories = project.categories,
                                    .client_side = project.client_side,
                                    .date_created = project.published,
                                    .date_modified = project.updated,
                                    .description = project.description,
                                    .downloads = project.downloads,
                                    .follows = project.followers,
                                    .icon_url = project.icon_url,
                                    .latest_version = std::nullopt,
                                    .project_type = project.project_type,
                                    .server_side = project.server_side,
                                    .slug = project.slug,
                                    .title = project.title,
                                    .versions = project.versions}};
}

CurseForgeModHit curseforge_hit(const cf::CurseForgeMod& mod) {
  CurseForgeModHit hit{.author = mod.authors.empty() ? std::string() : mod.authors.front().name,
                       .categories = cf::category_names(mod),
                       .date_created = mod.date_created,
                       .date_modified = mod.date_modified,
                       .description = mod.summary,
                       .downloads = mod.download_count,
                       .follows = mod.thumbs_up_count,
                       .icon_url = mod.logo ? std::optional(mod.logo->url) : std::nullopt,
                       .id = mod.id,
                       .name = mod.name,
                       .slug = mod.slug,
                       .summary = mod.summary,
                       .title = mod.name};
  for (const auto& file : mod.latest_files) {
    hit.versions.insert(hit.versions.end(), file.game_versions.begin(), file.game_versions.end());
  }
  return hit;
}

base::Result<ModSearchPage> search_curseforge(const ModSearchParams& params) {
  auto found = cf::search_mods(params.query, params.minecraft_version, params.loader, params.index,
                               params.limit, params.offset);
  if (!found) return std::unexpected(std::move(found.error()));
  ModSearchPage page{.limit = found->pagination.page_size,
                     .offset = found->pagination.index,
                     .total_hits = found->pagination.total_count};
  for (const auto& mod : found->data) page.hits.emplace_back(curseforge_hit(mod));
  return page;
}

// Only the first page of a query that could be a project id or slug is
// looked up, so an ordinary search costs no extra request.
bool is_slug_like(std::string_view query) {
  return !query.empty() && std::ranges::all_of(query, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The project the query names, when it is a mod for the loader; a failed
// lookup is no match.
std::optional<catalog::ModrinthProject> find_exact_match(const ModSearchParams& params) {
  auto project = catalog::fetch_modrinth_project(params.query);
  if (!project || project->project_type != "mod") return std::nullopt;
  if (params.loader && std::ranges::none_of(project->categories, [&](const std::string& category) {
        return base::equals_ignore_ascii_case(category, *params.loader);
      })) {
    return std::nullopt;
  }
  return std::move(*project);
}

base::Result<ModSearchPage> search_modrinth(const ModSearchParams& params, std::string_view mode) {
  std::optional<catalog::ModrinthProject> exact;
  if ((mode == "all" || mode == "id") && params.offset == 0 && is_slug_like(params.query)) {
    exact = find_exact_match(params);
  }
  if (mode == "id") {
    if (!exact) return ModSearchPage{.limit = params.limit, .offset = params.offset, .total_hits = 0};
    return ModSearchPage{.hits = {exact_match(*exact)}, .limit = params.limit, .offset = 0, .total_hits = 1};
  }
  catalog::ModrinthSearchOptions options{.categories = params.categories.value_or(std::vector<std::string>{}),
                                         .game_version = params.minecraft_version,
                                         .loader = params.loader,
                                         .index = params.index,
                                         .limit = params.limit,
                                         .offset = params.offset};
  if (exact) {
    // The match takes one place of the page; the rest comes from the search.
    options.limit = params.limit == 0 ? 0 : params.limit - 1;
    options.offset = 0;
    auto found = catalog::search_modrinth_with_options(params.query, options);
    ModSearchPage page{.hits = {exact_match(*exact)}, .limit = params.limit, .offset = 0, .total_hits = 1};
    if (!found) return page;
    for (const auto& hit : found->hits) {
      if (hit.slug != exact->slug) page.hits.emplace_back(modrinth_hit(hit));
    }
    page.total_hits = found->total_hits + 1;
    return page;
  }
  auto found = catalog::search_modrinth_with_options(params.query, options);
  if (!found) return std::unexpected(std::move(found.error()));
  base::log::debug(kSearchLog, "Modrinth search results: {} hits, total: {}", found->hits.size(),
                   found->total_hits);
  ModSearchPage page{.limit = found->limit, .offset = found->offset, .total_hits = found->total_hits};
  for (const auto& hit : found->hits) page.hits.emplace_back(modrinth_hit(hit));
  return page;
}

}  // namespace

base::Result<ModSearchPage> search_mods(ModSearchParams params) {
  if (params.source == ApiSource::Curseforge) return search_curseforge(params);
  return search_modrinth(params, params.search_mode.value_or("name"));
}

}  // namespace corvane::mods
