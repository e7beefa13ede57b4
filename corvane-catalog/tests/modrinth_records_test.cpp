// SPDX-License-Identifier: MIT
// The Modrinth records read from the catalogue's replies and written back as
// the response cache keeps them; the query values and gallery addresses built
// from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/catalog/modrinth/query_params.hpp"
#include "corvane/catalog/modrinth/records.hpp"
#include "modrinth_replies.hpp"

namespace corvane::catalog {
namespace {

using base::codec::from_json;
using base::codec::to_json;

constexpr std::string_view kMinimalProject =
    R"({"id":"p","slug":"s","title":"t","description":"d","categories":[],"client_side":"optional",)"
    R"("server_side":"optional","downloads":0,"followers":0,"body":"b","project_type":"mod",)"
    R"("license":{"id":"MIT","name":"MIT License"},"versions":[]})";

// The project with one of its keys given `value`, or left out when `value` is empty.
std::string project_with(const std::string& key, const std::string& value) {
  auto json = nlohmann::json::parse(kMinimalProject);
  if (value.empty()) {
    json.erase(key);
  } else {
    json[key] = nlohmann::json::parse(value);
  }
  return json.dump();
}

// The text read as a project and written again; the reader's error otherwise.
std::string rewritten(const std::string& text) {
  auto project = from_json<ModrinthProject>(text);
  return project ? to_json(*project) : project.error();
}

TEST(ModrinthRecordsTest, ARealProjectReadsAndIsWrittenWhole) {
  auto project = from_json<ModrinthProject>(replies::project("AANobbMI", "sodium"));
  ASSERT_TRUE(project.has_value()) << project.error();
  EXPECT_EQ(
      to_json(*project),
      R"({"id":"AANobbMI","slug":"sodium","title":"Sodium","description":"The fastest rendering optimization mod",)"
      R"("categories":["optimization"],"client_side":"required","server_side":"unsupported",)"
      R"("downloads":51234567,"followers":21543,"icon_url":"https://cdn.example/icon.png",)"
      R"("body":"# Sodium\nA modern rendering engine.","project_type":"mod",)"
      R"("license":{"id":"LGPL-3.0-only","name":"GNU Lesser General Public License v3.0 only","url":null},)"
      R"("versions":["yaoBL9D9","59wygFUQ"],"game_versions":["1.20.1","1.20.4"],"loaders":["fabric","quilt"],)"
      R"("published":"2021-01-03T00:53:34.185936Z","updated":"2024-05-01T12:00:00Z",)"
      R"("gallery":[{"url":"https://cdn.example/a.png","raw_url":"https://cdn.example/a-raw.png",)"
      R"("featured":true,"title":"Before","description":null,"ordering":-3}],"source_url":null,)"
      R"("wiki_url":null,"discord_url":"https://chat.example/invite","issues_url":"https://tracker.example/issues",)"
      R"("donation_urls":[{"id":"ko-fi","platform":"Ko-fi","url":"https://donate.example/jelly"}]})");
  EXPECT_EQ(rewritten(to_json(*project)), to_json(*project));
}

TEST(ModrinthRecordsTest, AProjectWithOnlyItsRequiredKeysTakesTheDefaults) {
  auto project = from_json<ModrinthProject>(kMinimalProject);
  ASSERT_TRUE(project.has_value()) << project.error();
  EXPECT_EQ(
      to_json(*project),
      R"({"id":"p","slug":"s","title":"t","description":"d","categories":[],"client_side":"optional",)"
      R"("server_side":"optional","downloads":0,"followers":0,"icon_url":null,"body":"b","project_type":"mod",)"
      R"("license":{"id":"MIT","name":"MIT License","url":null},"versions":[],"game_versions":[],"loaders":[],)"
      R"("published":"","updated":"","gallery":[],"source_url":null,"wiki_url":null,"discord_url":null,)"
      R"("issues_url":null,"donation_urls":[]})");
}

TEST(ModrinthRecordsTest, ProjectsThatAreRefused) {
  struct Case {
    std::string json;
    std::string error;
  };
  const std::vector<Case> cases = {
      {project_with("game_versions", "null"), "invalid type: null"},
      {project_with("gallery", "null"), "invalid type: null"},
      {project_with("published", "null"), "invalid type: null"},
      {project_with("license", "null"), "invalid type: null"},
      {project_with("license", ""), "missing field `license`"},
      {project_with("downloads", "-1"), "invalid value"},
      {project_with("downloads", "1.5"), "invalid type"},
      {project_with("downloads", "1e3"), "invalid type"},
      {project_with("downloads", "18446744073709551616"), "invalid type"},
      {project_with("gallery", R"([{"url":"u","featured":true,"ordering":2147483648}])"), "invalid value"},
      {project_with("gallery", R"([{"url":"u","featured":1,"ordering":0}])"), "invalid type"},
      {project_with("gallery", R"([["u"]])"),
       "invalid length 1, expected struct ModrinthGalleryImage with 6 elements"},
      {project_with("id", ""), "missing field `id`"},
      {R"({"ID":"p"})", "missing field `id`"},
      {R"({"id":"p","id":"p"})", "duplicate field `id`"},
      {R"([[]])", "invalid type"},
  };
  for (const Case& c : cases) {
    auto project = from_json<ModrinthProject>(c.json);
    ASSERT_FALSE(project.has_value()) << c.json;
    EXPECT_NE(project.error().find(c.error), std::string::npos) << c.json << " -> " << project.error();
  }
  // The first missing field in declared order is the one named.
  auto json = nlohmann::json::parse(kMinimalProject);
  json.erase("slug");
  json.erase("body");
  EXPECT_NE(from_json<ModrinthProject>(json.dump()).error().find("missing field `slug`"), std::string::npos);
  // A list of projects fails as a whole.
  EXPECT_FALSE(from_json<std::vector<ModrinthProject>>(
                   fmt::format("[{},{}]", kMinimalProject, project_with("versions", "")))
                   .has_value());
}

TEST(ModrinthRecordsTest, AProjectMayComeAsTheArrayOfItsValues) {
  auto project = from_json<ModrinthProject>(replies::project("AANobbMI", "sodium"));
  ASSERT_TRUE(project.has_value());
  auto values = nlohmann::json::array();
  const auto written = nlohmann::ordered_json::parse(to_json(*project));
  for (const auto& value : written) values.push_back(nlohmann::json::parse(value.dump()));
  ASSERT_EQ(values.size(), 24u);
  EXPECT_EQ(rewritten(values.dump()), to_json(*project));

  auto short_by = [&](std::size_t n) {
    auto cut = values;
    cut.erase(cut.end() - static_cast<std::ptrdiff_t>(n), cut.end());
    return from_json<ModrinthProject>(cut.dump());
  };
  auto without_donations = short_by(1);
  ASSERT_TRUE(without_donations.has_value()) << without_donations.error();
  EXPECT_TRUE(without_donations->donation_urls.empty());
  // Where the array ends before a field that has no default, that field's
  // position is named; the optional texts behind the defaulted lists have none.
  for (const auto& [cut, position] : std::vector<std::pair<std::size_t, int>>{{19, 5}, {10, 19}, {6, 19}}) {
    const auto refused = short_by(cut);
    ASSERT_FALSE(refused.has_value()) << cut;
    EXPECT_NE(refused.error().find(fmt::format(
                  "invalid length {}, expected struct ModrinthProject with 24 elements", position)),
              std::string::npos)
        << refused.error();
  }
  auto longer = values;
  longer.push_back(1);
  EXPECT_FALSE(from_json<ModrinthProject>(longer.dump()).has_value());
}

TEST(ModrinthRecordsTest, ARealVersionReadsAndIsWrittenWhole) {
  auto version = from_json<ModrinthVersion>(replies::version("yaoBL9D9", "AANobbMI"));
  ASSERT_TRUE(version.has_value()) << version.error();
  EXPECT_EQ(
      to_json(*version),
      R"({"id":"yaoBL9D9","project_id":"AANobbMI","name":"Sodium 0.5.3","version_number":"mc1.20.1-0.5.3",)"
      R"("changelog":null,"dependencies":[{"version_id":null,"project_id":"P7dR8mSH","dependency_type":"required"}],)"
      R"("game_versions":["1.20.1"],"loaders":["fabric"],"files":[{"hashes":{"sha1":"a9b4","sha512":"f5e3c1"},)"
      R"("url":"https://cdn.example/yaoBL9D9/sodium.jar","filename":"sodium-fabric-mc1.20.1-0.5.3.jar",)"
      R"("primary":true,"size":967128}],"date_published":"2023-09-24T21:21:09.549473Z","downloads":1532890,)"
      R"("version_type":"release"})");
}

TEST(ModrinthRecordsTest, VersionsThatAreRefusedOrRead) {
  const auto base = nlohmann::json::parse(replies::version("v", "p"));
  auto with = [&](const std::string& key, const std::string& value) {
    auto json = base;
    if (value.empty()) {
      json.erase(key);
    } else {
      json[key] = nlohmann::json::parse(value);
    }
    return json.dump();
  };
  struct Case {
    std::string json;
    std::string error;  // empty: the version reads
  };
  const std::vector<Case> cases = {
      {with("changelog", ""), ""},
      {with("downloads", ""), "missing field `downloads`"},
      {with("downloads", "18446744073709551615"), ""},
      {with("downloads", "-1"), "invalid value"},
      {with("downloads", "5.0"), "invalid type"},
      {with("downloads", R"("5")"), "invalid type"},
      {with("files",
            R"([{"hashes":{"sha1":"a","sha512":"b"},"url":"u","filename":"f","primary":1,"size":1}])"),
       "invalid type"},
      {with("files",
            R"([{"hashes":{"sha1":"a","sha512":"b"},"url":"u","filename":"f","primary":"true","size":1}])"),
       "invalid type"},
      {with("dependencies", R"([{"dependency_type":"optional"}])"), ""},
      {with("dependencies", R"([{"project_id":"x"}])"), "missing field `dependency_type`"},
      {with("dependencies", "[]"), ""},
      {R"({"name":"a","name":"a"})", "duplicate field `name`"},
      {R"({"project_id":"p"})", "missing field `id`"},
      {R"(["v","p","n","1",null,[],[],[],[],"d",1])",
       "invalid length 11, expected struct ModrinthVersion with 12 elements"},
      {R"(["v","p","n","1",null,[],[],[],[],"d",1,"beta"])", ""},
  };
  for (const Case& c : cases) {
    auto version = from_json<ModrinthVersion>(c.json);
    if (c.error.empty()) {
      EXPECT_TRUE(version.has_value()) << c.json << " -> " << version.error();
    } else {
      ASSERT_FALSE(version.has_value()) << c.json;
      EXPECT_NE(version.error().find(c.error), std::string::npos) << c.json << " -> " << version.error();
    }
  }
  // "Downloads" is not `downloads`: the version lacks it.
  auto renamed = nlohmann::json::parse(with("downloads", ""));
  renamed["Downloads"] = 1;
  EXPECT_NE(from_json<ModrinthVersion>(renamed.dump()).error().find("missing field `downloads`"),
            std::string::npos);
}

TEST(ModrinthRecordsTest, ASearchPageReadsWithoutProjectIdsAndIsWrittenWhole) {
  auto page = from_json<ModrinthSearchResult>(replies::search_page());
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(
      to_json(*page),
      R"({"hits":[{"slug":"sodium","title":"Sodium","description":"The fastest rendering optimization mod",)"
      R"("categories":["optimization","fabric"],"client_side":"required","server_side":"unsupported",)"
      R"("project_type":"mod","downloads":51234567,"icon_url":null,"author":"jellysquid3","versions":["1.20.1"],)"
      R"("follows":21543,"date_created":"2021-01-03T00:53:34.185936Z","date_modified":"2024-05-01T12:00:00Z",)"
      R"("latest_version":null}],"offset":0,"limit":5,"total_hits":1})");
  // Handed to the page as a value, the keys come sorted.
  EXPECT_EQ(base::codec::to_value(*page).dump().substr(0, 20), R"({"hits":[{"author":")");

  EXPECT_EQ(to_json(ModrinthSearchResult{{}, 0, 10, 0}),
            R"({"hits":[],"offset":0,"limit":10,"total_hits":0})");
  EXPECT_TRUE(from_json<ModrinthSearchResult>(R"({"hits":[],"offset":4294967295,"limit":1,"total_hits":0})"));
  EXPECT_NE(from_json<ModrinthSearchResult>(R"({"hits":[],"offset":4294967296,"limit":1,"total_hits":0})")
                .error()
                .find("invalid value"),
            std::string::npos);
}

TEST(ModrinthQueryParamsTest, ListsBecomePercentEncodedJsonArrays) {
  struct Case {
    std::string encoded;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {encode_json_string_param("1.20.1"), "%5B%221.20.1%22%5D"},
      {encode_json_string_param(""), "%5B%22%22%5D"},
      {encode_json_string_param("a b"), "%5B%22a%20b%22%5D"},
      {encode_json_string_param("\xC3\xA9"), "%5B%22%C3%A9%22%5D"},
      {encode_json_string_param("abc"), "%5B%22abc%22%5D"},
      {encode_json_string_param("a\"b"), "%5B%22a%5C%22b%22%5D"},
      {encode_json_string_param("a\tb"), "%5B%22a%5Ctb%22%5D"},
      {encode_json_string_param("a\x01"
                                "b"),
       "%5B%22a%5Cu0001b%22%5D"},
      {encode_json_string_list_param({"a", "b"}), "%5B%22a%22%2C%22b%22%5D"},
      {encode_json_string_list_param({"abc", "def"}), "%5B%22abc%22%2C%22def%22%5D"},
      {encode_json_string_list_param({}), "%5B%5D"},
      {encode_json_string_list_param({"AZaz09-._~"}), "%5B%22AZaz09-._~%22%5D"},
      {encode_json_string_list_param({"a b/\xC3\xBC"}), "%5B%22a%20b%2F%C3%BC%22%5D"},
      {encode_json_facets_param({{}}), "%5B%5B%5D%5D"},
      {encode_json_facets_param({{"project_type:mod"}, {"versions:1.20.1"}}),
       "%5B%5B%22project_type%3Amod%22%5D%2C%5B%22versions%3A1.20.1%22%5D%5D"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoded, c.expected);
}

TEST(ModrinthQueryParamsTest, TheRawGalleryImageComesFirstWhenItDiffers) {
  using Urls = std::pair<std::string, std::optional<std::string>>;
  EXPECT_EQ(pick_gallery_image_urls("u", "u"), (Urls{"u", std::nullopt}));
  EXPECT_EQ(pick_gallery_image_urls("u", " \t"), (Urls{"u", std::nullopt}));
  EXPECT_EQ(pick_gallery_image_urls("u", std::nullopt), (Urls{"u", std::nullopt}));
  EXPECT_EQ(pick_gallery_image_urls("u", " raw "), (Urls{"raw", "u"}));
  EXPECT_EQ(
      image_urls(ModrinthGalleryImage{
          .url = "u", .raw_url = "r", .featured = false, .title = {}, .description = {}, .ordering = 0}),
      (Urls{"r", "u"}));
}

}  // namespace
}  // namespace corvane::catalog
