// SPDX-License-Identifier: MIT
// The Modrinth catalogue client. Every address starts with the Modrinth API
// endpoint setting (its "/v2" included); every request goes through the shared
// HTTP client's retrying JSON request. Single projects, single versions,
// version lists and searches are cached (an hour for single records, 15
// minutes for lists and searches) and take a rate-limit token per fetch;
// batch and hash lookups go out at once, uncached.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/catalog/cache/get_or_fetch.hpp"
#include "corvane/catalog/modrinth/records.hpp"

namespace corvane::catalog {

inline constexpr std::string_view kModrinthLogTarget = "corvane_api::modrinth";

// The cached road of the single-record and list lookups: `key` names the
// request ("project:", "version:", "versions:" or "search:" and its arguments,
// unencoded), `long_lived` keeps the answer an hour instead of 15 minutes.
template <class F>
auto modrinth_cached_request(const std::string& key, bool long_lived, F&& fetch) {
  return get_or_fetch_rate_limited(modrinth_response_cache(), key, modrinth_rate_limiter(), long_lived,
                                   std::forward<F>(fetch));
}

// One project by id or slug (an id and a slug are cached apart).
base::Result<ModrinthProject> fetch_modrinth_project(const std::string& id_or_slug);
// One version by id.
base::Result<ModrinthVersion> fetch_modrinth_version(const std::string& id);

struct ModrinthSearchOptions {
  // Extra category filters in order; "!name" excludes the category.
  std::vector<std::string> categories;
  std::optional<std::string> game_version;
  // Sent as a category.
  std::optional<std::string> loader;
  // The catalogue's sort index, sent unchecked; "relevance" when none.
  std::optional<std::string> index;
  std::uint32_t limit = 0;
  std::uint32_t offset = 0;
};

// One page of a search among mods.
base::Result<ModrinthSearchResult> search_modrinth_with_options(const std::string& query,
                                                                const ModrinthSearchOptions& options);
base::Result<ModrinthSearchResult> search_modrinth(const std::string& query,
                                                   const std::optional<std::string>& game_version,
                                                   const std::optional<std::string>& loader,
                                                   std::uint32_t limit, std::uint32_t offset);

// The projects of the ids in one request, in the catalogue's order; an empty
// list asks nothing.
base::Result<std::vector<ModrinthProject>> fetch_modrinth_projects(const std::vector<std::string>& ids);
// The versions of the ids in one request, in the catalogue's order; an empty
// list asks nothing.
base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids);
// The versions local files belong to, found by their digests ("sha1" or
// "sha512"): one entry for each digest the catalogue knows. One request,
// also for an empty list.
base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm);

// The versions of a project in the catalogue's order, narrowed to a game
// version and a loader when given (an empty text is a filter too).
base::Result<std::vector<ModrinthVersion>> fetch_modrinth_project_versions(
    const std::string& id_or_slug, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader);
// The first release among the versions for the game version and loader, else
// the first version; NoCompatibleModVersion when there is none.
base::Result<ModrinthVersion> fetch_preferred_modrinth_version(const std::string& id_or_slug,
                                                               const std::string& game_version,
                                                               const std::string& loader);
// For each file digest, the version the catalogue offers as its update for the
// loaders and game versions; digests it has no answer for are left out. No
// hashes ask nothing.
base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_latest_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm,
    const std::vector<std::string>& loaders, const std::vector<std::string>& game_versions);

}  // namespace corvane::catalog
