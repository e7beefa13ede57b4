// SPDX-License-Identifier: MIT
// Catalogue objects shaped like the catalogues' replies, for the fixture
// servers: a Modrinth project, search hit and version, and a CurseForge mod
// and file. Each starts from a complete object that a test adjusts by key.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace corvane::testing::catalogue {

using nlohmann::json;

inline json modrinth_project(const std::string& id, const std::string& slug) {
  return json{{"id", id},
              {"slug", slug},
              {"title", "Title of " + slug},
              {"description", "About " + slug},
              {"categories", {"fabric", "optimization"}},
              {"client_side", "required"},
              {"server_side", "optional"},
              {"body", "# " + slug + "\nLong text."},
              {"project_type", "mod"},
              {"downloads", 5000},
              {"followers", 70},
              {"icon_url", nullptr},
              {"team", "T"},
              {"license", {{"id", "MIT"}, {"name", "MIT License"}, {"url", nullptr}}},
              {"versions", {"v1-" + slug, "v2-" + slug}},
              {"game_versions", {"1.20.1"}},
              {"loaders", {"fabric"}},
              {"published", "2021-01-03T00:00:00Z"},
              {"updated", "2024-05-01T12:00:00Z"},
              {"gallery", json::array()},
              {"source_url", "https://code.example/" + slug},
              {"wiki_url", nullptr},
              {"discord_url", nullptr},
              {"issues_url", nullptr},
              {"donation_urls", json::array()}};
}

inline json modrinth_hit(const std::string& slug) {
  return json{{"project_id", "id-" + slug},
              {"project_type", "mod"},
              {"slug", slug},
              {"author", "author-" + slug},
              {"title", "Title of " + slug},
              {"description", "About " + slug},
              {"categories", {"fabric"}},
              {"display_categories", {"fabric"}},
              {"versions", {"1.20.1"}},
              {"downloads", 10},
              {"follows", 2},
              {"icon_url", "https://cdn.example/" + slug + ".png"},
              {"date_created", "2022-01-01T00:00:00Z"},
              {"date_modified", "2023-01-01T00:00:00Z"},
              {"latest_version", "v-" + slug},
              {"license", "MIT"},
              {"client_side", "required"},
              {"server_side", "unsupported"},
              {"gallery", json::array()}};
}

inline json modrinth_search(const std::vector<json>& hits, std::uint32_t total, std::uint32_t offset = 0,
                            std::uint32_t limit = 20) {
  return json{{"hits", hits}, {"offset", offset}, {"limit", limit}, {"total_hits", total}};
}

inline json modrinth_version(const std::string& id, const std::string& project_id) {
  return json{{"id", id},
              {"project_id", project_id},
              {"name", "Name " + id},
              {"version_number", "1.0-" + id},
              {"changelog", "Changes of " + id},
              {"dependencies", json::array()},
              {"game_versions", {"1.20.1"}},
              {"loaders", {"fabric"}},
              {"files", json::array({{{"hashes", {{"sha1", "aa"}, {"sha512", "bb"}}},
                                      {"url", "https://cdn.example/" + id + ".jar"},
                                      {"filename", id + ".jar"},
                                      {"primary", true},
                                      {"size", 1234}}})},
              {"date_published", "2023-09-24T21:21:09Z"},
              {"downloads", 42},
              {"version_type", "release"}};
}

inline json curseforge_mod(std::uint64_t id, const std::string& slug) {
  return json{
      {"id", id},
      {"gameId", 432},
      {"name", "Name of " + slug},
      {"slug", slug},
      {"links", {{"websiteUrl", "https://site.example/" + slug}, {"wikiUrl", nullptr}}},
      {"summary", "About " + slug},
      {"downloadCount", 1000 + id},
      {"thumbsUpCount", 3},
      {"categories", json::array({{{"id", 423}, {"name", "Map and Information"}, {"slug", "map"}}})},
      {"classId", 6},
      {"authors", json::array({{{"id", 1}, {"name", "author-" + slug}, {"url", "https://a.example"}}})},
      {"logo",
       {{"id", 2}, {"thumbnailUrl", "https://media.example/t.png"}, {"url", "https://media.example/l.png"}}},
      {"screenshots", json::array()},
      {"dateCreated", "2020-01-01T00:00:00Z"},
      {"dateModified", "2023-01-01T00:00:00Z"}};
}

inline json curseforge_file(std::uint64_t id, const std::vector<std::string>& game_versions) {
  return json{{"id", id},
              {"gameId", 432},
              {"displayName", "File " + std::to_string(id)},
              {"fileName", "file-" + std::to_string(id) + ".jar"},
              {"releaseType", 1},
              {"hashes", json::array()},
              {"fileDate", "2023-06-01T10:00:00.000Z"},
              {"fileLength", 2048},
              {"downloadCount", 77},
              {"downloadUrl", "https://files.example/" + std::to_string(id) + ".jar"},
              {"gameVersions", game_versions},
              {"dependencies", json::array()},
              {"fileFingerprint", 1000 + id}};
}

}  // namespace corvane::testing::catalogue
