// SPDX-License-Identifier: MIT
// The mod browser's search against fixture catalogues on 127.0.0.1: the
// exact-match lookup on Modrinth, paging, filters, CurseForge hits, and the
// answer's key order.
#include "corvane/mods/mod_search.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/catalogue_records.hpp"
#include "corvane/testing/catalogue_server.hpp"
#include "corvane/testing/curseforge_server.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::mods {
namespace {

using corvane::testing::CatalogueServer;
using corvane::testing::CurseForgeServer;
using nlohmann::json;
namespace records = corvane::testing::catalogue;

ModSearchParams modrinth(std::string query, std::string mode, std::uint32_t limit = 20,
                         std::uint32_t offset = 0) {
  return ModSearchParams{.query = std::move(query),
                         .source = ApiSource::Modrinth,
                         .limit = limit,
                         .offset = offset,
                         .search_mode = std::move(mode)};
}

// The answer as the page receives it.
json wire(const ModSearchPage& page) { return json::parse(base::codec::to_json(page)); }

// Keys of every object, as written, in ascending byte order.
bool keys_ascending(const nlohmann::ordered_json& value) {
  if (value.is_array()) return std::ranges::all_of(value, keys_ascending);
  if (!value.is_object()) return true;
  std::string previous;
  for (const auto& [key, inner] : value.items()) {
    if (!previous.empty() && key <= previous) return false;
    if (!keys_ascending(inner)) return false;
    previous = key;
  }
  return true;
}

class ModrinthSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    server_.point_endpoint(base::endpoints::kModrinthApi, "/v2");
  }
  void TearDown() override { corvane::testing::exec_sql("DELETE FROM settings"); }

  std::vector<std::string> search_targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) {
      if (r.path == "/v2/search") out.push_back(r.target);
    }
    return out;
  }
  std::size_t project_lookups() const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path.starts_with("/v2/project/") ? 1 : 0;
    return n;
  }

  CatalogueServer server_;
};

TEST_F(ModrinthSearchTest, AnExactMatchLeadsTheFirstPageOfAnAllSearch) {
  server_.reply("/v2/project/sodium", 200, records::modrinth_project("AANobbMI", "sodium").dump());
  server_.reply("/v2/search", 200,
                records::modrinth_search({records::modrinth_hit("sodium-extra"),
                                          records::modrinth_hit("sodium"), records::modrinth_hit("iris")},
                                         40, 0, 19)
                    .dump());
  auto page = search_mods(modrinth("sodium", "all"));
  ASSERT_TRUE(page) << page.error().display();
  const json answer = wire(*page);
  EXPECT_EQ(answer["limit"], 20);
  EXPECT_EQ(answer["offset"], 0);
  EXPECT_EQ(answer["total_hits"], 41);
  ASSERT_EQ(answer["hits"].size(), 3u);
  const json& first = answer["hits"][0];
  EXPECT_EQ(first["_exact_match"], true);
  EXPECT_EQ(first["slug"], "sodium");
  EXPECT_EQ(first["follows"], 70);
  EXPECT_EQ(first["author"], "");
  EXPECT_EQ(first["versions"], json({"v1-sodium", "v2-sodium"}));
  EXPECT_EQ(first["date_created"], "2021-01-03T00:00:00Z");
  EXPECT_TRUE(first["latest_version"].is_null());
  EXPECT_EQ(answer["hits"][1]["slug"], "sodium-extra");
  EXPECT_EQ(answer["hits"][2]["slug"], "iris");
  EXPECT_FALSE(answer["hits"][1].contains("_exact_match"));
  // The match takes one place of the page.
  ASSERT_EQ(search_targets().size(), 1u);
  EXPECT_NE(search_targets()[0].find("limit=19&offset=0"), std::string::npos) << search_targets()[0];
  EXPECT_TRUE(keys_ascending(nlohmann::ordered_json::parse(base::codec::to_json(*page))));

  // Asked again, everything comes from the cache.
  ASSERT_TRUE(search_mods(modrinth("sodium", "all")));
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(ModrinthSearchTest, LaterPagesAndQueriesThatAreNoSlugSkipTheLookup) {
  server_.reply("/v2/search", 200,
                records::modrinth_search({records::modrinth_hit("lithium")}, 77, 20, 10).dump());
  for (const auto& [query, offset] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"lithium", 20}, {"Lithium", 0}, {"lith.ium", 0}, {"lith ium", 0}, {"", 0}}) {
    auto page = search_mods(modrinth(query, "all", 10, offset));
    ASSERT_TRUE(page) << query << ": " << page.error().display();
    const json answer = wire(*page);
    // The catalogue's page as it came.
    EXPECT_EQ(answer["offset"], 20) << query;
    EXPECT_EQ(answer["limit"], 10) << query;
    EXPECT_EQ(answer["total_hits"], 77) << query;
    EXPECT_EQ(answer["hits"][0]["author"], "author-lithium") << query;
    EXPECT_EQ(answer["hits"][0]["latest_version"], "v-lithium") << query;
  }
  EXPECT_EQ(project_lookups(), 0u);
  EXPECT_NE(search_targets()[0].find("limit=10&offset=20"), std::string::npos) << search_targets()[0];
}

TEST_F(ModrinthSearchTest, IdModeAnswersOnlyTheMatchingMod) {
  json pack = records::modrinth_project("PACK", "faithful");
  pack["project_type"] = "resourcepack";
  server_.reply("/v2/project/faithful", 200, pack.dump());
  server_.reply("/v2/project/create", 200, records::modrinth_project("CREATE", "create").dump());
  struct Case {
    std::string query;
    std::optional<std::string> loader;
    std::size_t hits;
  };
  for (const Case& c : std::vector<Case>{{"no-such-mod", std::nullopt, 0},
                                         {"faithful", std::nullopt, 0},
                                         {"create", "FABRIC", 1},
                                         {"create", "forge", 0}}) {
    ModSearchParams params = modrinth(c.query, "id", 15, 0);
    params.loader = c.loader;
    auto page = search_mods(params);
    ASSERT_TRUE(page) << page.error().display();
    const json answer = wire(*page);
    EXPECT_EQ(answer["hits"].size(), c.hits) << c.query;
    EXPECT_EQ(answer["total_hits"], c.hits) << c.query;
    EXPECT_EQ(answer["limit"], 15) << c.query;
    if (c.hits == 1) {
      EXPECT_EQ(answer["hits"][0]["slug"], "create");
    }
  }
  // An empty id page keeps the requested offset, without a search.
  auto later = search_mods(modrinth("no-such-mod", "id", 15, 30));
  ASSERT_TRUE(later);
  EXPECT_EQ(wire(*later)["offset"], 30);
  EXPECT_TRUE(search_targets().empty());
}

TEST_F(ModrinthSearchTest, AnEmptyPageWithAMatchAsksForNoNegativeLimit) {
  server_.reply("/v2/project/zero", 200, records::modrinth_project("ZERO", "zero").dump());
  server_.reply("/v2/search", 200, records::modrinth_search({}, 5, 0, 0).dump());
  auto page = search_mods(modrinth("zero", "all", 0));
  ASSERT_TRUE(page) << page.error().display();
  EXPECT_EQ(wire(*page)["limit"], 0);
  EXPECT_EQ(wire(*page)["total_hits"], 6);
  ASSERT_EQ(search_targets().size(), 1u);
  EXPECT_NE(search_targets()[0].find("limit=0&offset=0"), std::string::npos) << search_targets()[0];
}

TEST_F(ModrinthSearchTest, FiltersAndSortReachTheCatalogue) {
  server_.reply("/v2/search", 200, records::modrinth_search({}, 0).dump());
  ModSearchParams params = modrinth("maps", "name");
  params.minecraft_version = "1.20.1";
  params.loader = "fabric";
  params.index = "downloads";
  params.categories = std::vector<std::string>{"utility", "!library"};
  ASSERT_TRUE(search_mods(params));
  ASSERT_EQ(search_targets().size(), 1u);
  const std::string target = search_targets()[0];
  EXPECT_NE(target.find("index=downloads"), std::string::npos) << target;
  for (const char* facet :
       {"versions%3A1.20.1", "categories%3Afabric", "categories%3Autility", "categories%21%3Dlibrary"}) {
    EXPECT_NE(target.find(facet), std::string::npos) << facet << " in " << target;
  }
}

TEST_F(ModrinthSearchTest, SearchFailuresAreReportedUnlessAMatchWasFound) {
  server_.reply("/v2/project/alone", 200, records::modrinth_project("ALONE", "alone").dump());
  server_.reply("/v2/search", 404, R"({"error":"not_found"})");
  auto with_match = search_mods(modrinth("alone", "all"));
  ASSERT_TRUE(with_match) << with_match.error().display();
  EXPECT_EQ(wire(*with_match)["hits"].size(), 1u);
  EXPECT_EQ(wire(*with_match)["total_hits"], 1);

  auto plain = search_mods(modrinth("alone", "name"));
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().display().find("404"), std::string::npos) << plain.error().display();
}

TEST(ModSearchParamsTest, ObjectAndArrayForms) {
  auto object = base::codec::decode_arg<ModSearchParams>(
      json{{"query", "q"}, {"source", "curseforge"}, {"limit", 20}, {"offset", 0}, {"other", 1}});
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->source, ApiSource::Curseforge);
  EXPECT_FALSE(object->search_mode || object->categories || object->loader);
  auto array = base::codec::decode_arg<ModSearchParams>(json{"q", "1.20.1", nullptr, "modrinth", 5, 10});
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->minecraft_version, "1.20.1");
  EXPECT_EQ(array->offset, 10u);
  for (const json& bad : {json{{"query", "q"}, {"source", "modrinth"}, {"offset", 0}},
                          json{{"query", "q"}, {"source", "Modrinth"}, {"limit", 1}, {"offset", 0}},
                          json{{"query", "q"}, {"source", "modrinth"}, {"limit", -1}, {"offset", 0}},
                          json{"q", nullptr, nullptr}}) {
    EXPECT_FALSE(base::codec::decode_arg<ModSearchParams>(bad)) << bad;
  }
}

// The key is read once per process; these run with one set from the start.
class CurseForgeSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CURSEFORGE_API_KEY", "search-test-key", 1);
    corvane::testing::process_data_root();
    ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeApi, server_.api_base()));
  }
  void TearDown() override { corvane::testing::exec_sql("DELETE FROM settings"); }

  CurseForgeServer server_;
};

TEST_F(CurseForgeSearchTest, ModsBecomeHitsWithThePaginationOfTheReply) {
  json plain = records::curseforge_mod(238222, "jei");
  plain.erase("logo");
  plain["authors"] = json::array();
  plain["categories"].push_back({{"id", 99999}, {"name", "Unlisted"}, {"slug", "unlisted"}});
  server_.add_mod(plain);
  server_.add_mod(records::curseforge_mod(32274, "journeymap"));
  server_.add_file(238222, records::curseforge_file(1, {"1.20.1", "Forge"}));
  server_.add_file(238222, records::curseforge_file(2, {"1.20.1", "NeoForge"}));

  auto page = search_mods(ModSearchParams{.query = "j", .source = ApiSource::Curseforge, .limit = 10});
  ASSERT_TRUE(page) << page.error().display();
  const json answer = wire(*page);
  EXPECT_EQ(answer["total_hits"], 2);
  EXPECT_EQ(answer["limit"], 2);
  EXPECT_EQ(answer["offset"], 0);
  ASSERT_EQ(answer["hits"].size(), 2u);
  const json& first = answer["hits"][0];
  EXPECT_EQ(first, (json{{"author", ""},
                         {"categories", {"Library"}},
                         {"date_created", "2020-01-01T00:00:00Z"},
                         {"date_modified", "2023-01-01T00:00:00Z"},
                         {"description", "About jei"},
                         {"downloads", 1000 + 238222},
                         {"follows", 3},
                         {"icon_url", nullptr},
                         {"id", 238222},
                         {"name", "Name of jei"},
                         {"slug", "jei"},
                         {"source", "curseforge"},
                         {"summary", "About jei"},
                         {"title", "Name of jei"},
                         {"versions", {"1.20.1", "Forge", "1.20.1", "NeoForge"}}}));
  EXPECT_EQ(answer["hits"][1]["author"], "author-journeymap");
  EXPECT_EQ(answer["hits"][1]["icon_url"], "https://media.example/l.png");
  EXPECT_TRUE(keys_ascending(nlohmann::ordered_json::parse(base::codec::to_json(*page))));
}

TEST_F(CurseForgeSearchTest, SortNamesMapToTheCatalogueFields) {
  struct Case {
    std::optional<std::string> index;
    std::string sort;
  };
  for (const Case& c : std::vector<Case>{{"name", "sortField=4&sortOrder=asc"},
                                         {"newest", "sortField=3&sortOrder=desc"},
                                         {"downloads", "sortField=6&sortOrder=desc"},
                                         {"follows", "sortField=2&sortOrder=desc"},
                                         {std::nullopt, "sortField=2&sortOrder=desc"}}) {
    // A query of its own per case, so that no answer comes from the cache.
    const std::string query = "sort-" + c.index.value_or("none");
    ASSERT_TRUE(search_mods(ModSearchParams{.query = query,
                                            .loader = "fabric",
                                            .source = ApiSource::Curseforge,
                                            .limit = 5,
                                            .offset = 15,
                                            .index = c.index,
                                            .categories = std::vector<std::string>{"ignored"}}));
    const auto seen = server_.requests("/v1/mods/search");
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back().query.find("pageSize=5&index=15&" + c.sort), std::string::npos)
        << seen.back().query;
    EXPECT_NE(seen.back().query.find("modLoaderType=4"), std::string::npos) << seen.back().query;
  }
}

// Without a CurseForge key that catalogue says so and Modrinth still answers;
// the key is fixed per process, so this runs in a child of its own.
TEST(ModSearchWithoutKey, CurseForgeFailsClearlyAndModrinthWorks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("CURSEFORGE_API_KEY");
        corvane::testing::process_data_root();
        CatalogueServer modrinth_server;
        modrinth_server.point_endpoint(base::endpoints::kModrinthApi, "/v2");
        modrinth_server.reply("/v2/search", 200,
                              records::modrinth_search({records::modrinth_hit("keyless")}, 1).dump());
        const auto curseforge = search_mods(ModSearchParams{.query = "x", .source = ApiSource::Curseforge});
        const auto modrinth_page = search_mods(modrinth("keyless", "name"));
        const bool clear =
            !curseforge &&
            curseforge.error().display().find("API key is not configured") != std::string::npos &&
            modrinth_page && modrinth_page->hits.size() == 1;
        std::exit(clear ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::mods
