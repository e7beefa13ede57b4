// SPDX-License-Identifier: MIT
// A mod's wiki page, changelog and dependencies from fixture catalogues on
// 127.0.0.1, the ways a mod is named, and what the remote text fetch refuses.
#include "corvane/updates/mod_wiki.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/catalogue_records.hpp"
#include "corvane/testing/catalogue_server.hpp"
#include "corvane/testing/curseforge_server.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::updates {
namespace {

using base::ErrorKind;
using corvane::testing::CatalogueServer;
using corvane::testing::CurseForgeServer;
using nlohmann::json;
namespace records = corvane::testing::catalogue;

template <class T>
json wire(const T& value) {
  return json::parse(base::codec::to_json(value));
}

class ModrinthWikiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    server_.point_endpoint(base::endpoints::kModrinthApi, "/v2");
    server_.point_endpoint(base::endpoints::kModrinthSite, "/site");
  }
  void TearDown() override { corvane::testing::exec_sql("DELETE FROM settings"); }

  std::vector<std::string> targets(std::string_view path) const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) {
      if (r.path == path) out.push_back(r.target);
    }
    return out;
  }

  CatalogueServer server_;
};

TEST_F(ModrinthWikiTest, APageCarriesTheProjectTheAuthorAndTheGallery) {
  json project = records::modrinth_project("SODIUMID", "sodium");
  project["published"] = "";
  project["wiki_url"] = "https://wiki.example/sodium";
  project["gallery"] = json::array({
      {{"url", "https://cdn.example/a.png"},
       {"raw_url", " https://cdn.example/a-raw.png "},
       {"featured", true},
       {"title", "A"},
       {"description", nullptr},
       {"ordering", 2}},
      {{"url", "https://cdn.example/b.png"},
       {"raw_url", "  "},
       {"featured", false},
       {"title", nullptr},
       {"description", "B"},
       {"ordering", 1}},
      {{"url", "https://cdn.example/c.png"},
       {"raw_url", "https://cdn.example/c.png"},
       {"featured", false},
       {"ordering", 0}},
  });
  server_.reply("/v2/project/sodium", 200, project.dump());
  server_.reply("/v2/search", 200, records::modrinth_search({records::modrinth_hit("sodium")}, 1).dump());

  auto page = get_mod_wiki("sodium", "modrinth", std::nullopt);
  ASSERT_TRUE(page) << page.error().display();
  const json answer = wire(*page);
  EXPECT_EQ(answer["mod_name"], "Title of sodium");
  EXPECT_EQ(answer["author"], "author-sodium");
  EXPECT_EQ(answer["content_format"], "markdown");
  EXPECT_EQ(answer["body"], "# sodium\nLong text.");
  EXPECT_EQ(answer["project_url"], server_.address() + "/site/mod/sodium");
  EXPECT_EQ(answer["license"], json({{"id", "MIT"}, {"name", "MIT License"}, {"url", nullptr}}));
  EXPECT_EQ(answer["wiki_url"], "https://wiki.example/sodium");
  EXPECT_TRUE(answer["date_created"].is_null());
  EXPECT_EQ(answer["date_modified"], "2024-05-01T12:00:00Z");
  EXPECT_EQ(answer["followers"], 70);
  EXPECT_EQ(answer["gallery"], json::parse(R"([
    {"url":"https://cdn.example/a-raw.png","thumb_url":"https://cdn.example/a.png","title":"A","description":null,"featured":true},
    {"url":"https://cdn.example/b.png","thumb_url":null,"title":null,"description":"B","featured":false},
    {"url":"https://cdn.example/c.png","thumb_url":null,"title":null,"description":null,"featured":false}])"));
  EXPECT_EQ(targets("/v2/search").size(), 1u);
  EXPECT_NE(targets("/v2/search")[0].find("query=sodium&limit=1&offset=0"), std::string::npos);
}

TEST_F(ModrinthWikiTest, AnotherProjectsSearchHitLeavesTheAuthorUnknown) {
  server_.reply("/v2/project/lonely", 200, records::modrinth_project("LONELY", "lonely").dump());
  server_.reply("/v2/search", 200,
                records::modrinth_search({records::modrinth_hit("lonely-addon")}, 1).dump());
  auto page = get_mod_wiki("lonely", "modrinth", std::nullopt);
  ASSERT_TRUE(page) << page.error().display();
  EXPECT_FALSE(page->author.has_value());
}

TEST_F(ModrinthWikiTest, ChangelogEntriesTakeThePrimaryFileAndTheLimit) {
  json bare = records::modrinth_version("bare", "LOG");
  bare["files"] = json::array();
  bare["changelog"] = nullptr;
  json second_primary = records::modrinth_version("two", "LOG");
  json first_file = second_primary["files"][0];
  first_file["primary"] = false;
  first_file["filename"] = "first.jar";
  second_primary["files"].insert(second_primary["files"].begin(), first_file);
  json none_primary = records::modrinth_version("none", "LOG");
  none_primary["files"][0]["primary"] = false;
  server_.reply(
      "/v2/project/logged/version", 200,
      json::array({bare, second_primary, none_primary, records::modrinth_version("four", "LOG")}).dump());

  auto all = get_mod_changelog("logged", "modrinth", std::nullopt, std::nullopt);
  ASSERT_TRUE(all) << all.error().display();
  ASSERT_EQ(all->size(), 4u);
  const json entries = wire(*all);
  EXPECT_EQ(entries[0], json::parse(R"({"id":"bare","version_number":"1.0-bare","version_name":"Name bare",
    "changelog":null,"date_published":"2023-09-24T21:21:09Z","game_versions":["1.20.1"],"loaders":["fabric"],
    "downloads":42,"file_size":0,"download_url":null,"file_name":null,"version_type":"release"})"));
  EXPECT_EQ(entries[1]["file_name"], "two.jar");
  EXPECT_EQ(entries[2]["file_name"], "none.jar");
  EXPECT_EQ(entries[2]["changelog"], "Changes of none");

  for (const std::uint32_t limit : {0u, 2u}) {
    auto some = get_mod_changelog("logged", "modrinth", limit, std::nullopt);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->size(), limit);
  }
  // The list came once; the catalogue client's cache answered the rest.
  EXPECT_EQ(server_.count("/v2/project/logged/version"), 1u);
}

TEST_F(ModrinthWikiTest, SourcesAndIdsThatNameNoModFailBeforeAnyRequest) {
  struct Case {
    std::string slug;
    std::string source;
    std::string text;
  };
  std::vector<Case> cases = {{"sodium", "Modrinth", "Unknown source: Modrinth"},
                             {"sodium", "", "Unknown source: "}};
  for (const char* id : {"", "+", "-42", "4 2", "42a", "18446744073709551616", "++1"}) {
    cases.push_back({id, "curseforge", "Invalid CurseForge mod ID"});
  }
  for (const Case& c : cases) {
    auto wiki = get_mod_wiki(c.slug, c.source, std::nullopt);
    auto log = get_mod_changelog(c.slug, c.source, std::nullopt, std::nullopt);
    ASSERT_FALSE(wiki) << c.slug;
    ASSERT_FALSE(log) << c.slug;
    EXPECT_EQ(wiki.error().kind, ErrorKind::InvalidConfig) << c.slug;
    EXPECT_EQ(wiki.error().text, c.text) << c.slug;
    EXPECT_EQ(log.error().text, c.text) << c.slug;
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ModrinthWikiTest, AProjectTheCatalogueDoesNotKnowIsAnError) {
  auto wiki = get_mod_wiki("missing-project", "modrinth", std::nullopt);
  ASSERT_FALSE(wiki);
  EXPECT_NE(wiki.error().display().find("404"), std::string::npos) << wiki.error().display();
  auto log = get_mod_changelog("missing-project", "modrinth", 5, std::nullopt);
  ASSERT_FALSE(log);
  EXPECT_NE(log.error().display().find("404"), std::string::npos) << log.error().display();
}

TEST_F(ModrinthWikiTest, LocalFilesAreFoundByTheirNameOnModrinth) {
  server_.reply(
      "/v2/search", 200,
      records::modrinth_search({records::modrinth_hit("other"), records::modrinth_hit("sodium-extra")}, 2)
          .dump());
  server_.reply("/v2/project/sodium-extra", 200, records::modrinth_project("EXTRA", "sodium-extra").dump());
  struct Case {
    std::string file;
    std::string query;
    bool found;
  };
  for (const Case& c : std::vector<Case>{{"sodium-fabric-0.5.3.jar", "sodium", true},
                                         {"Create_Addon.jar", "create", false},
                                         {"my.mod.jar.jar", "my.mod", false},
                                         {"Mod.JAR", "mod.jar", false},
                                         {"extra+1.jar", "extra", true}}) {
    const auto before = targets("/v2/search").size();
    auto page = get_mod_wiki(c.file, "local", std::nullopt);
    const auto searches = targets("/v2/search");
    ASSERT_GT(searches.size(), before) << c.file;
    EXPECT_TRUE(searches[before].starts_with("/v2/search?query=" + c.query + "&limit=5&offset=0"))
        << searches[before];
    if (c.found) {
      ASSERT_TRUE(page) << c.file << ": " << page.error().display();
      EXPECT_EQ(page->slug, "sodium-extra");
    } else {
      ASSERT_FALSE(page) << c.file;
      EXPECT_EQ(page.error().kind, ErrorKind::InvalidConfig);
      EXPECT_EQ(page.error().text,
                "Could not find mod '" + c.file + "' on Modrinth. Try searching manually.");
    }
  }
}

TEST_F(ModrinthWikiTest, AFileHashFindsTheProjectBeforeAnyNameSearch) {
  const std::string sha1(40, 'a');
  const std::string sha512(128, 'b');
  server_.reply("/v2/version_files", 200, json{{sha1, records::modrinth_version("HV", "HASHED")}}.dump());
  server_.reply("/v2/project/HASHED", 200, records::modrinth_project("HASHED", "hashed-mod").dump());
  server_.reply("/v2/project/hashed-mod", 200, records::modrinth_project("HASHED", "hashed-mod").dump());
  server_.reply("/v2/project/hashed-mod/version", 200,
                json::array({records::modrinth_version("HV", "HASHED")}).dump());

  auto page = get_mod_wiki("whatever.jar", "modpack", sha1);
  ASSERT_TRUE(page) << page.error().display();
  EXPECT_EQ(page->slug, "hashed-mod");
  auto log = get_mod_changelog("whatever.jar", "local", 1, sha1);
  ASSERT_TRUE(log) << log.error().display();
  EXPECT_EQ(log->at(0).id, "HV");
  // One author search, no name search.
  EXPECT_EQ(targets("/v2/search").size(), 1u);

  // The digest's length names its algorithm; an unknown digest falls back to the name.
  server_.reply("/v2/version_files", 200, "{}");
  server_.reply("/v2/search", 200, records::modrinth_search({}, 0).dump());
  auto unknown = get_mod_wiki("unknown-1.0.jar", "local", sha512);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text,
            "Could not find mod 'unknown-1.0.jar' on Modrinth. Try searching manually.");
  std::vector<std::string> algorithms;
  for (const auto& r : server_.requests()) {
    if (r.path == "/v2/version_files") algorithms.push_back(json::parse(r.body).at("algorithm"));
  }
  EXPECT_EQ(algorithms, (std::vector<std::string>{"sha1", "sha1", "sha512"}));
}

TEST_F(ModrinthWikiTest, DependenciesOfTheChosenVersionAreResolvedInOneBatch) {
  json first = records::modrinth_version("first", "DEPS");
  first["dependencies"] = json::array({
      {{"project_id", "P-ONE"}, {"version_id", "V-ONE"}, {"dependency_type", "required"}},
      {{"project_id", nullptr}, {"version_id", "V-ONLY"}, {"dependency_type", "required"}},
      {{"project_id", "dep-two"}, {"version_id", nullptr}, {"dependency_type", "optional"}},
      {{"project_id", "gone"}, {"version_id", nullptr}, {"dependency_type", "required"}},
      {{"project_id", "P-ONE"}, {"version_id", nullptr}, {"dependency_type", "embedded"}},
  });
  json second = records::modrinth_version("second", "DEPS");
  second["dependencies"] = json::array({{{"project_id", "dep-two"}, {"dependency_type", "incompatible"}}});
  server_.reply("/v2/project/deps/version", 200, json::array({first, second}).dump());
  json one = records::modrinth_project("P-ONE", "dep-one");
  one["icon_url"] = "https://cdn.example/one.png";
  server_.reply("/v2/projects", 200,
                json::array({one, records::modrinth_project("P-TWO", "dep-two")}).dump());

  auto listed = get_project_dependencies("deps", "modrinth", "1.20.1", "fabric", "no-such-version");
  ASSERT_TRUE(listed) << listed.error().display();
  EXPECT_EQ(wire(*listed), json::parse(R"([
    {"project_id":"P-ONE","slug":"dep-one","name":"Title of dep-one","icon_url":"https://cdn.example/one.png","dependency_type":"required","version_id":"V-ONE"},
    {"project_id":"P-TWO","slug":"dep-two","name":"Title of dep-two","icon_url":null,"dependency_type":"optional","version_id":null},
    {"project_id":"P-ONE","slug":"dep-one","name":"Title of dep-one","icon_url":"https://cdn.example/one.png","dependency_type":"embedded","version_id":null}])"));
  const auto lists = targets("/v2/project/deps/version");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_NE(lists[0].find("game_versions=%5B%221.20.1%22%5D&loaders=%5B%22fabric%22%5D"), std::string::npos)
      << lists[0];
  ASSERT_EQ(targets("/v2/projects").size(), 1u);
  EXPECT_EQ(targets("/v2/projects")[0],
            "/v2/projects?ids=" + base::percent_encode(R"(["P-ONE","dep-two","gone","P-ONE"])"));

  auto named = get_project_dependencies("deps", "modrinth", "1.20.1", "fabric", "second");
  ASSERT_TRUE(named);
  ASSERT_EQ(named->size(), 1u);
  EXPECT_EQ(named->at(0).dependency_type, "incompatible");

  // Without the projects, or without a fitting version, the list is empty.
  server_.reply("/v2/projects", 404, "{}");
  server_.reply("/v2/project/deps2/version", 200, json::array({second}).dump());
  auto unresolved = get_project_dependencies("deps2", "modrinth", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(unresolved) << unresolved.error().display();
  EXPECT_TRUE(unresolved->empty());
  server_.reply("/v2/project/deps3/version", 200, "[]");
  auto none = get_project_dependencies("deps3", "modrinth", "1.7.10", "forge", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // An unknown source asks nothing; a failed list is the error.
  const auto asked = server_.requests().size();
  auto other = get_project_dependencies("deps", "hangar", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->empty());
  EXPECT_EQ(server_.requests().size(), asked);
  EXPECT_FALSE(get_project_dependencies("deps404", "modrinth", std::nullopt, std::nullopt, std::nullopt));
}

TEST_F(ModrinthWikiTest, RemoteTextComesFromTrustedEndpointsOnly) {
  // An endpoint without a path, so that the tricks on its port are tried too.
  server_.point_endpoint(base::endpoints::kCodeHost, "");
  server_.reply("/site/readme.md", 200, "# Read me \xC3\xBC");
  server_.reply("/site/missing.md", 404, "gone");
  server_.script("/site/moved.md", {CatalogueServer::Reply{302, "", {{"Location", "/site/readme.md"}}}});
  server_.reply("/site/huge.md", 200, std::string(5 * 1024 * 1024 + 10, 'x'));

  auto text = fetch_remote_text(server_.address() + "/site/readme.md");
  ASSERT_TRUE(text) << text.error().display();
  EXPECT_EQ(*text, "# Read me \xC3\xBC");
  for (const char* path : {"/site/missing.md", "/site/moved.md", "/site/huge.md"}) {
    auto failed = fetch_remote_text(server_.address() + path);
    EXPECT_FALSE(failed) << path;
  }
  // The redirect was answered, not followed.
  EXPECT_EQ(server_.count("/site/readme.md"), 1u);

  const auto asked = server_.requests().size();
  const std::string port_prefix = server_.address();
  for (const std::string& url :
       {std::string("http://127.0.0.1:1/site/readme.md"), std::string("https://127.0.0.1/x"),
        std::string("https://localhost/x"), std::string("https://[::1]/x"),
        std::string("https://2130706433/x"), std::string("https://10.0.0.1/x"),
        std::string("file:///etc/passwd"), std::string("ftp://files.example/x"),
        std::string("http://docs.example/x"), std::string("https://router/x"),
        std::string("https://user@127.0.0.1/x"), port_prefix + "0/site/readme.md",
        port_prefix + "@evil.example/site/readme.md"}) {
    auto refused = fetch_remote_text(url);
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidConfig) << url;
  }
  EXPECT_EQ(server_.requests().size(), asked);
}

// The key is read once per process; these run with one set from the start.
class CurseForgeWikiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CURSEFORGE_API_KEY", "wiki-test-key", 1);
    corvane::testing::process_data_root();
    ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeApi, server_.api_base()));
    ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeSite, "http://127.0.0.1:9/cf"));
  }
  void TearDown() override { corvane::testing::exec_sql("DELETE FROM settings"); }

  CurseForgeServer server_;
};

TEST_F(CurseForgeWikiTest, APageIsBuiltFromTheMod) {
  json mod = records::curseforge_mod(238222, "jei");
  mod["links"]["issuesUrl"] = "https://issues.example/jei";
  mod["screenshots"] = json::array({
      {{"id", 1},
       {"title", "One"},
       {"description", nullptr},
       {"url", "https://m.example/1.png"},
       {"thumbnailUrl", "https://m.example/1-t.png"}},
      {{"id", 2},
       {"title", nullptr},
       {"description", "Two"},
       {"url", "https://m.example/2.png"},
       {"thumbnailUrl", "https://m.example/2.png"}},
      {{"id", 3}, {"url", "https://m.example/3.png"}, {"thumbnailUrl", ""}},
  });
  server_.add_mod(mod);
  json bare = records::curseforge_mod(42, "bare");
  bare["authors"] = json::array();
  bare["dateCreated"] = "";
  server_.add_mod(bare);

  auto page = get_mod_wiki("238222", "curseforge", std::nullopt);
  ASSERT_TRUE(page) << page.error().display();
  EXPECT_EQ(wire(*page), json::parse(R"({"mod_name":"Name of jei","slug":"jei","author":"author-jei",
    "body":"About jei","content_format":"plaintext","project_url":"http://127.0.0.1:9/cf/minecraft/mc-mods/jei",
    "wiki_url":null,"discord_url":null,"issues_url":"https://issues.example/jei","source_url":null,"license":null,
    "categories":["Library"],"gallery":[
      {"url":"https://m.example/1.png","thumb_url":"https://m.example/1-t.png","title":"One","description":null,"featured":false},
      {"url":"https://m.example/2.png","thumb_url":null,"title":null,"description":"Two","featured":false},
      {"url":"https://m.example/3.png","thumb_url":null,"title":null,"description":null,"featured":false}],
    "downloads":239222,"followers":3,"date_created":"2020-01-01T00:00:00Z","date_modified":"2023-01-01T00:00:00Z"})"));

  auto plus = get_mod_wiki("+42", "curseforge", std::nullopt);
  ASSERT_TRUE(plus) << plus.error().display();
  EXPECT_FALSE(plus->author.has_value());
  EXPECT_FALSE(plus->date_created.has_value());

  auto missing = get_mod_wiki("7", "curseforge", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().display().find("404"), std::string::npos) << missing.error().display();
}

TEST_F(CurseForgeWikiTest, OnlyTheFirstFiveFilesCarryReleaseNotes) {
  server_.add_mod(records::curseforge_mod(500, "noted"));
  for (std::uint64_t id = 1; id <= 7; ++id) {
    json file = records::curseforge_file(id, {"1.20.1", "Forge", "NeoForged"});
    file["releaseType"] = id == 2 ? 2 : id == 3 ? 4 : 1;
    server_.add_file(500, file);
    if (id != 4) server_.set_changelog(500, id, "  Notes " + std::to_string(id) + "\n");
  }
  const auto changelog_requests = [&] {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path.ends_with("/changelog") ? 1 : 0;
    return n;
  };

  auto none = get_mod_changelog("500", "curseforge", 0u, std::nullopt);
  ASSERT_TRUE(none) << none.error().display();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(changelog_requests(), 0u);

  auto three = get_mod_changelog("500", "curseforge", 3u, std::nullopt);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->size(), 3u);
  EXPECT_EQ(changelog_requests(), 3u);

  auto all = get_mod_changelog("500", "curseforge", std::nullopt, std::nullopt);
  ASSERT_TRUE(all) << all.error().display();
  ASSERT_EQ(all->size(), 7u);
  EXPECT_EQ(changelog_requests(), 5u);
  const json entries = wire(*all);
  EXPECT_EQ(entries[0], json::parse(R"({"id":"1","version_number":"File 1","version_name":"File 1",
    "changelog":"Notes 1","date_published":"2023-06-01T10:00:00.000Z","game_versions":["1.20.1"],
    "loaders":["Forge"],"downloads":77,"file_size":2048,"download_url":"https://files.example/1.jar",
    "file_name":"file-1.jar","version_type":"release"})"));
  EXPECT_EQ(entries[1]["version_type"], "beta");
  EXPECT_TRUE(entries[2]["version_type"].is_null());
  EXPECT_TRUE(entries[3]["changelog"].is_null());
  EXPECT_EQ(entries[4]["changelog"], "Notes 5");
  EXPECT_TRUE(entries[5]["changelog"].is_null());
  EXPECT_EQ(server_.requests("/v1/mods/500/files").size(), 1u);
}

TEST_F(CurseForgeWikiTest, DependenciesAreNamedByTheirRelation) {
  json file = records::curseforge_file(900, {"1.20.1", "Forge"});
  file["dependencies"] = json::array({{{"modId", 2}, {"relationType", 3}},
                                      {{"modId", 3}, {"relationType", 4}},
                                      {{"modId", 2}, {"relationType", 6}},
                                      {{"modId", 999}, {"relationType", 3}},
                                      {{"modId", 4}, {"relationType", 5}},
                                      {{"modId", 3}, {"relationType", 1}},
                                      {{"modId", 3}, {"relationType", 9}}});
  server_.add_mod(records::curseforge_mod(42, "parent"));
  server_.add_file(42, records::curseforge_file(901, {"1.20.1"}));
  server_.add_file(42, file);
  server_.add_mod(records::curseforge_mod(2, "two"));
  json three = records::curseforge_mod(3, "three");
  three.erase("logo");
  server_.add_mod(three);
  server_.add_mod(records::curseforge_mod(4, "four"));

  auto listed = get_project_dependencies("+42", "curseforge", "1.20.1", "vanilla", "900");
  ASSERT_TRUE(listed) << listed.error().display();
  std::vector<std::string> seen;
  for (const auto& d : *listed) seen.push_back(d.project_id + ":" + d.dependency_type);
  EXPECT_EQ(seen, (std::vector<std::string>{"2:required", "3:optional", "2:embedded", "4:incompatible",
                                            "3:embedded", "3:optional"}));
  EXPECT_EQ(wire(listed->at(1)), json::parse(R"({"project_id":"3","slug":"three","name":"Name of three",
    "icon_url":null,"dependency_type":"optional","version_id":null})"));
  EXPECT_EQ(listed->at(0).icon_url, "https://media.example/l.png");
  const auto lists = server_.requests("/v1/mods/42/files");
  ASSERT_EQ(lists.size(), 1u);
  // "vanilla" has no catalogue loader type and narrows nothing.
  EXPECT_EQ(lists[0].query.find("modLoaderType"), std::string::npos) << lists[0].query;

  // A version id that is no number falls back to the first file, which has no dependencies.
  auto fallback = get_project_dependencies("42", "curseforge", "1.20.1", "vanilla", "latest");
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->empty());

  const auto asked = server_.requests().size();
  auto word = get_project_dependencies("abc", "curseforge", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(word);
  EXPECT_TRUE(word->empty());
  EXPECT_EQ(server_.requests().size(), asked);
}

// Without a CurseForge key its pages fail clearly and Modrinth's still work;
// the key is fixed per process, so this runs in a child of its own.
TEST(ModWikiWithoutKey, CurseForgeFailsClearlyAndModrinthWorks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("CURSEFORGE_API_KEY");
        corvane::testing::process_data_root();
        CatalogueServer modrinth;
        modrinth.point_endpoint(base::endpoints::kModrinthApi, "/v2");
        modrinth.reply("/v2/project/keyless", 200, records::modrinth_project("KEYLESS", "keyless").dump());
        const auto curseforge = get_mod_wiki("1", "curseforge", std::nullopt);
        const auto page = get_mod_wiki("keyless", "modrinth", std::nullopt);
        const bool clear =
            !curseforge &&
            curseforge.error().display().find("API key is not configured") != std::string::npos && page &&
            page->slug == "keyless";
        std::exit(clear ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::updates
