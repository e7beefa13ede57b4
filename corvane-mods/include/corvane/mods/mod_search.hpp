// SPDX-License-Identifier: MIT
// The mod browser's search: one page of hits from either catalogue in one
// shape, with a Modrinth project named exactly by the query put first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/catalog/curseforge/identify.hpp"

namespace corvane::mods {

using catalog::curseforge::ApiSource;

// Read from an object by key or from an array of six to nine elements: the
// optional fields may be left off its end.
struct ModSearchParams {
  std::string query;
  std::optional<std::string> minecraft_version = std::nullopt;
  std::optional<std::string> loader = std::nullopt;
  ApiSource source = ApiSource::Modrinth;
  std::uint32_t limit = 0;
  std::uint32_t offset = 0;
  // "name" (none), "all" or "id".
  std::optional<std::string> search_mode = std::nullopt;
  // The sort order; Modrinth takes it as its index, CurseForge maps it.
  std::optional<std::string> index = std::nullopt;
  // Modrinth category filters; "!name" excludes one.
  std::optional<std::vector<std::string>> categories = std::nullopt;
};
CORVANE_RECORD(ModSearchParams, "ModSearchParams", field(&ModSearchParams::query, "query"),
               field(&ModSearchParams::minecraft_version, "minecraftVersion").defaulted(),
               field(&ModSearchParams::loader, "loader").defaulted(),
               field(&ModSearchParams::source, "source"), field(&ModSearchParams::limit, "limit"),
               field(&ModSearchParams::offset, "offset"),
               field(&ModSearchParams::search_mode, "searchMode").defaulted(),
               field(&ModSearchParams::index, "index").defaulted(),
               field(&ModSearchParams::categories, "categories").defaulted())

// The hits below write their keys in ascending byte order, as the page has
// always received them.

// A Modrinth search hit.
struct ModrinthModHit {
  std::string author;
  std::vector<std::string> categories;
  std::string client_side;
  std::string date_created;
  std::string date_modified;
  std::string description;
  std::uint64_t downloads = 0;
  std::uint64_t follows = 0;
  std::optional<std::string> icon_url;
  std::optional<std::string> latest_version;
  std::string project_type;
  std::string server_side;
  std::string slug;
  std::string title;
  std::vector<std::string> versions;
};
CORVANE_RECORD(ModrinthModHit, "ModrinthModHit", field(&ModrinthModHit::author, "author"),
               field(&ModrinthModHit::categories, "categories"),
               field(&ModrinthModHit::client_side, "client_side"),
               field(&ModrinthModHit::date_created, "date_created"),
               field(&ModrinthModHit::date_modified, "date_modified"),
               field(&ModrinthModHit::description, "description"),
               field(&ModrinthModHit::downloads, "downloads"), field(&ModrinthModHit::follows, "follows"),
               field(&ModrinthModHit::icon_url, "icon_url"),
               field(&ModrinthModHit::latest_version, "latest_version"),
               field(&ModrinthModHit::project_type, "project_type"),
               field(&ModrinthModHit::server_side, "server_side"), field(&ModrinthModHit::slug, "slug"),
               field(&ModrinthModHit::title, "title"), field(&ModrinthModHit::versions, "versions"))

// The Modrinth project the query names, shown first.
struct ModrinthExactMatch {
  bool exact_match = true;
  ModrinthModHit hit;
};
CORVANE_RECORD(ModrinthExactMatch, "ModrinthExactMatch",
               field(&ModrinthExactMatch::exact_match, "_exact_match"), flatten(&ModrinthExactMatch::hit))

// A CurseForge mod as a hit.
struct CurseForgeModHit {
  std::string author;
  std::vector<std::string> categories;
  std::string date_created;
  std::string date_modified;
  std::string description;
  std::uint64_t downloads = 0;
  std::uint64_t follows = 0;
  std::optional<std::string> icon_url;
  std::uint64_t id = 0;
  std::string name;
  std::string slug;
  std::string source = "curseforge";
  std::string summary;
  std::string title;
  // The game versions of every latest file, in order, repeats kept.
  std::vector<std::string> versions = {};
};
CORVANE_RECORD(CurseForgeModHit, "CurseForgeModHit", field(&CurseForgeModHit::author, "author"),
               field(&CurseForgeModHit::categories, "categories"),
               field(&CurseForgeModHit::date_created, "date_created"),
               field(&CurseForgeModHit::date_modified, "date_modified"),
               field(&CurseForgeModHit::description, "description"),
               field(&CurseForgeModHit::downloads, "downloads"), field(&CurseForgeModHit::follows, "follows"),
               field(&CurseForgeModHit::icon_url, "icon_url"), field(&CurseForgeModHit::id, "id"),
               field(&CurseForgeModHit::name, "name"), field(&CurseForgeModHit::slug, "slug"),
               field(&CurseForgeModHit::source, "source"), field(&CurseForgeModHit::summary, "summary"),
               field(&CurseForgeModHit::title, "title"), field(&CurseForgeModHit::versions, "versions"))

struct ModSearchHit : std::variant<ModrinthModHit, ModrinthExactMatch, CurseForgeModHit> {
  using variant::variant;
};
CORVANE_VARIANT(ModSearchHit, "ModSearchHit", untagged(), alt("", "ModrinthModHit"),
                alt("", "ModrinthExactMatch"), alt("", "CurseForgeModHit"))

struct ModSearchPage {
  std::vector<ModSearchHit> hits = {};
  std::uint32_t limit = 0;
  std::uint32_t offset = 0;
  std::uint32_t total_hits = 0;
};
CORVANE_RECORD(ModSearchPage, "ModSearchPage", field(&ModSearchPage::hits, "hits"),
               field(&ModSearchPage::limit, "limit"), field(&ModSearchPage::offset, "offset"),
               field(&ModSearchPage::total_hits, "total_hits"))

// One page of the catalogue's hits. Every request goes through the catalogue
// clients' response cache.
base::Result<ModSearchPage> search_mods(ModSearchParams params);

}  // namespace corvane::mods
