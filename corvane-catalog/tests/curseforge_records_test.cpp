// SPDX-License-Identifier: MIT
// The CurseForge records read from the catalogue's JSON exactly as the
// catalogue and the cache give them, and written back for the cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/catalog/curseforge/identify.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/curseforge/records.hpp"

namespace corvane::catalog::curseforge {
namespace {

using base::codec::from_json;
using base::codec::to_json;

constexpr std::string_view kFile = R"({"id":4567890,"gameId":432,"modId":238222,"isAvailable":true,
  "displayName":"jei-1.20.1-forge-15.2.0.27.jar","fileName":"jei-1.20.1-forge-15.2.0.27.jar","releaseType":1,
  "fileStatus":4,"hashes":[{"value":"b1f0a6a6c9e2c0b4f00e6d1b0e0c3d2f1a2b3c4d","algo":1},
  {"value":"0b2d0b1c3e4f5a6b7c8d9e0f1a2b3c4d","algo":2}],"fileDate":"2023-10-20T14:23:11.123Z",
  "fileLength":1234567,"downloadCount":987654,"downloadUrl":"https://cdn.example/files/4567/890/jei.jar",
  "gameVersions":["1.20.1","Forge","Client"],"sortableGameVersions":[{"gameVersionName":"1.20.1"}],
  "dependencies":[{"modId":306612,"relationType":3}],"alternateFileId":0,"isServerPack":false,
  "fileFingerprint":3089143260,"modules":[{"name":"META-INF","fingerprint":1}]})";

std::string mod_json(std::string_view extra = "") {
  return std::string(R"({"id":238222,"gameId":432,"name":"Just Enough Items - JEI","slug":"jei",)") +
         R"("links":{"websiteUrl":"https://site.example/jei","wikiUrl":null,"issuesUrl":"https://issues.example",)" +
         R"("sourceUrl":null},"summary":"View Items and Recipes","status":4,"downloadCount":312345678,)" +
         R"("isFeatured":false,"primaryCategoryId":423,"categories":[{"id":423,"gameId":432,"name":"Map and )" +
         R"(Information","slug":"map-information","url":"u","iconUrl":"i","dateModified":"d","isClass":false,)" +
         R"("classId":6,"parentCategoryId":6}],"classId":6,"authors":[{"id":1,"name":"mezz","url":"https://a)" +
         R"(.example/mezz"}],"logo":{"id":1,"modId":238222,"title":"logo","description":"","thumbnailUrl":"t",)" +
         R"("url":"https://media.example/logo.png"},"screenshots":[{"id":9,"modId":238222,"title":null,)" +
         R"("description":"shot","thumbnailUrl":"st","url":"su"}],"mainFileId":4567890,"latestFiles":[)" +
         std::string(kFile) +
         R"(],"latestFilesIndexes":[],"dateCreated":"2015-11-23T04:35:47.123Z","dateModified":"2023-10-20T)" +
         R"(14:30:00.000Z","dateReleased":"2023-10-20T14:30:00.000Z","allowModDistribution":true,)" +
         R"("gamePopularityRank":3,"isAvailable":true,"thumbsUpCount":12)" + std::string(extra) + "}";
}

TEST(CurseForgeRecords, RealRepliesReadIntoTheirFields) {
  const auto mod = from_json<CurseForgeMod>(mod_json());
  ASSERT_TRUE(mod) << mod.error();
  EXPECT_EQ(mod->id, 238222u);
  EXPECT_EQ(mod->slug, "jei");
  EXPECT_EQ(mod->thumbs_up_count, 12u);
  EXPECT_EQ(mod->logo, (CurseForgeLogo{"https://media.example/logo.png", "t"}));
  EXPECT_EQ(mod->links.website_url, "https://site.example/jei");
  EXPECT_EQ(mod->links.wiki_url, std::nullopt);
  EXPECT_EQ(mod->categories,
            (std::vector<CurseForgeCategory>{{423, "Map and Information", "map-information"}}));
  EXPECT_EQ(mod->screenshots.at(0).title, std::nullopt);
  ASSERT_EQ(mod->latest_files.size(), 1u);
  const CurseForgeFile& file = mod->latest_files[0];
  EXPECT_EQ(file.file_fingerprint, 3089143260u);
  EXPECT_EQ(file.release_type, 1);
  EXPECT_EQ(file.dependencies, (std::vector<CurseForgeDependency>{{306612, 3}}));
  EXPECT_EQ(file.hashes.at(0).algo, 1u);
  EXPECT_EQ(file.game_versions, (std::vector<std::string>{"1.20.1", "Forge", "Client"}));
  EXPECT_EQ(mod->date_modified, "2023-10-20T14:30:00.000Z");
}

TEST(CurseForgeRecords, CacheFormKeepsEveryKeyInOrderAndReadsBackEqual) {
  CurseForgeFile file{.id = 7,
                      .display_name = "d",
                      .file_name = "f.jar",
                      .file_date = "t",
                      .file_length = 3,
                      .download_url = std::nullopt,
                      .game_versions = {"1.20.1"},
                      .dependencies = {{1, 3}},
                      .hashes = {{"ab", 1}},
                      .download_count = 0,
                      .file_fingerprint = 0,
                      .release_type = 2};
  EXPECT_EQ(
      to_json(file),
      R"({"id":7,"displayName":"d","fileName":"f.jar","fileDate":"t","fileLength":3,"downloadUrl":null,)"
      R"("gameVersions":["1.20.1"],"dependencies":[{"modId":1,"relationType":3}],"hashes":[{"value":"ab",)"
      R"("algo":1}],"downloadCount":0,"fileFingerprint":0,"releaseType":2})");
  CurseForgeMod mod{.id = 1,
                    .name = "n",
                    .slug = "s",
                    .summary = "",
                    .download_count = 0,
                    .thumbs_up_count = 0,
                    .logo = std::nullopt,
                    .authors = {},
                    .categories = {},
                    .latest_files = {file},
                    .links = {},
                    .screenshots = {{5, std::nullopt, "x", "u", "t"}},
                    .date_created = "",
                    .date_modified = ""};
  EXPECT_EQ(to_json(mod),
            std::string(R"({"id":1,"name":"n","slug":"s","summary":"","downloadCount":0,"thumbsUpCount":0,)"
                        R"("logo":null,"authors":[],"categories":[],"latestFiles":[)") +
                to_json(file) +
                R"(],"links":{"websiteUrl":null,"wikiUrl":null,"issuesUrl":null,"sourceUrl":null},)"
                R"("screenshots":[{"id":5,"title":null,"description":"x","url":"u","thumbnailUrl":"t"}],)"
                R"("dateCreated":"","dateModified":""})");
  EXPECT_EQ(from_json<CurseForgeMod>(to_json(mod)), mod);
  const CurseForgeSearchResult page{.data = {mod}, .pagination = {0, 20, 1, 1}};
  EXPECT_EQ(to_json(page), R"({"data":[)" + to_json(mod) +
                               R"(],"pagination":{"index":0,"pageSize":20,"resultCount":1,"totalCount":1}})");
  EXPECT_EQ(from_json<CurseForgeSearchResult>(to_json(page)), page);
  const ModFileVerification verification{.verified = true,
                                         .platform = "curseforge",
                                         .project_name = "JEI",
                                         .project_slug = "jei",
                                         .version = std::nullopt,
                                         .mod_id = "jei"};
  EXPECT_EQ(to_json(verification), R"({"verified":true,"platform":"curseforge","project_name":"JEI",)"
                                   R"("project_slug":"jei","version":null,"mod_id":"jei"})");
  const ModpackVersion version{.id = "1",
                               .name = "n",
                               .version_number = "v",
                               .game_versions = {"1.20.1"},
                               .loaders = {"Forge"},
                               .downloads = 2,
                               .download_url = "u",
                               .file_size = 3};
  EXPECT_EQ(to_json(version), R"({"id":"1","name":"n","version_number":"v","game_versions":["1.20.1"],)"
                              R"("loaders":["Forge"],"downloads":2,"download_url":"u","file_size":3})");
}

// The text of a refused read, up to its position.
template <class T>
std::string refusal(std::string_view json) {
  const auto read = from_json<T>(json);
  if (read) return "read";
  const std::string& error = read.error();
  return error.substr(0, error.find(" at line "));
}

// A small mod object with one member's value replaced (or added).
std::string mod_with(std::string_view key, std::string_view value) {
  std::vector<std::pair<std::string, std::string>> members = {
      {"id", "1"},           {"name", "\"n\""},      {"slug", "\"s\""},
      {"summary", "\"\""},   {"downloadCount", "0"}, {"thumbsUpCount", "0"},
      {"logo", "null"},      {"authors", "[]"},      {"categories", "[]"},
      {"latestFiles", "[]"}, {"links", "{}"},        {"dateCreated", "\"\""}};
  bool replaced = false;
  for (auto& [k, v] : members) {
    if (k == key) {
      v = value;
      replaced = true;
    }
  }
  if (!replaced) members.emplace_back(key, value);
  std::string text = "{";
  for (const auto& [k, v] : members) text += (text.size() > 1 ? ",\"" : "\"") + k + "\":" + v;
  return text + "}";
}

TEST(CurseForgeRecords, ModsAreRefusedWithTheReadersTexts) {
  const auto with = mod_with;
  struct Case {
    std::string json;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {with("logo", "null"), "read"},
      {with("logo", R"({"url":"u"})"), "missing field `thumbnailUrl`"},
      {with("logo", "{}"), "missing field `url`"},
      {with("links", "null"), "invalid type: null, expected struct CurseForgeLinks"},
      {with("thumbsUpCount", "\"12\""), "invalid type: string \"12\", expected u64"},
      {with("downloadCount", "12.5"), "invalid type: floating point `12.5`, expected u64"},
      {with("id", "-1"), "invalid value: integer `-1`, expected u64"},
      {with("id", "1,\"id\":1"), "duplicate field `id`"},
      {with("dateCreated", "null"), "invalid type: null, expected a string"},
      {with("categories", R"([{"id":4294967295,"name":"a","slug":"b"}])"), "read"},
      {with("categories", R"([{"id":4294967296,"name":"a","slug":"b"}])"),
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Id":1,"name":"n","slug":"s","summary":"","downloadCount":0,"thumbsUpCount":0,"authors":[],)"
       R"("categories":[],"latestFiles":[]})",
       "missing field `id`"},
      {R"({"id":1,"summary":"","downloadCount":0,"thumbsUpCount":0,"authors":[],"categories":[],"latestFiles":[]})",
       "missing field `name`"},
      {R"([1,"n","s","",0,0,null,[],[],[]])", "read"},
      {R"([1,"n","s","",0,0,null,[],[]])",
       "invalid length 9, expected struct CurseForgeMod with 14 elements"},
      {R"([1,"n","s","",0,0,["u","t"],[],[],[],{},[],"","",0])", "trailing characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(refusal<CurseForgeMod>(c.json), c.expected);
  }
  const auto positional = from_json<CurseForgeMod>(R"([1,"n","s","",0,0,["u","t"],[],[],[]])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->logo, (CurseForgeLogo{"u", "t"}));
  EXPECT_EQ(positional->links, CurseForgeLinks{});
  EXPECT_TRUE(positional->screenshots.empty());
}

TEST(CurseForgeRecords, FilesSearchPagesAndEnvelopesFollowTheSameRules) {
  const std::string file_head = R"({"id":1,"displayName":"d","fileName":"f","fileDate":"t","fileLength":0,)";
  struct Case {
    std::string json;
    std::string expected;
  };
  const std::vector<Case> files = {
      {file_head + R"("gameVersions":[],"dependencies":[],"hashes":[]})", "read"},
      {file_head + R"("gameVersions":[],"dependencies":[]})", "missing field `hashes`"},
      {file_head + R"("gameVersions":[],"dependencies":[],"hashes":[],"releaseType":256})",
       "invalid value: integer `256`, expected u8"},
      {file_head + R"("gameVersions":[],"dependencies":[],"hashes":[],"fileFingerprint":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {file_head + R"("gameVersions":[],"dependencies":[],"hashes":[],"id":1})", "duplicate field `id`"},
      {R"({"fileName":"f"})", "missing field `id`"},
      {R"([1,"d","f","t",0,null,[],[],[]])", "read"},
      {R"([1,"d","f","t",0,null,[],[]])",
       "invalid length 8, expected struct CurseForgeFile with 12 elements"},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(refusal<CurseForgeFile>(c.json), c.expected);
  }
  const auto defaults = from_json<CurseForgeFile>(files[0].json);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->download_count, 0u);
  EXPECT_EQ(defaults->file_fingerprint, 0u);
  EXPECT_EQ(defaults->release_type, 1);
  EXPECT_EQ(defaults->download_url, std::nullopt);

  EXPECT_EQ(
      refusal<CurseForgeSearchResult>(R"({"data":[],"pagination":{"index":0,"pageSize":5,"resultCount":0,)"
                                      R"("totalCount":0}})"),
      "read");
  EXPECT_EQ(
      refusal<CurseForgeSearchResult>(R"({"data":[],"pagination":{"index":0,"pageSize":5,"resultCount":0}})"),
      "missing field `totalCount`");
  using ModReply = CurseForgeResponse<CurseForgeMod>;
  EXPECT_EQ(refusal<ModReply>("{}"), "missing field `data`");
  EXPECT_EQ(refusal<ModReply>(R"({"data":null})"), "invalid type: null, expected struct CurseForgeMod");
  EXPECT_EQ(refusal<ModReply>(R"({"data":)" + mod_json() + R"(,"data":1})"), "duplicate field `data`");
  EXPECT_EQ(refusal<CurseForgeResponse<std::string>>(R"({"data":"x"} {})"), "trailing characters");
  EXPECT_EQ(refusal<CurseForgeResponse<std::string>>(R"({"data":"x"}  )"
                                                     "\n"),
            "read");

  const auto fingerprints = from_json<FingerprintResponse>(R"({"data":{"exactMatches":[]}})");
  ASSERT_TRUE(fingerprints);
  EXPECT_TRUE(fingerprints->data.exact_fingerprints.empty());
  EXPECT_EQ(refusal<FingerprintMatch>(R"({"id":1,"file":)" + std::string(kFile) + R"(,"fingerprint":-1})"),
            "invalid value: integer `-1`, expected u32");
  const auto match = from_json<FingerprintMatch>(R"({"id":1,"file":)" + std::string(kFile) + "}");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->fingerprint, 0u);
}

TEST(CurseForgeRecords, RawBytesMustBeUtf8AndNestingIsBounded) {
  const std::string bad = "{\"data\":\"\xff\"}";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
  const auto read = base::codec::from_json_bytes<CurseForgeResponse<std::string>>(bytes);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("invalid unicode code point"), std::string::npos);
  // The envelope is the first level; values read into a record count, values
  // of keys a record skips are only checked for well-formedness.
  using Any = CurseForgeResponse<nlohmann::json>;
  EXPECT_EQ(refusal<Any>(R"({"data":)" + std::string(127, '[') + std::string(127, ']') + "}"),
            "recursion limit exceeded");
  EXPECT_EQ(refusal<Any>(R"({"data":)" + std::string(126, '[') + std::string(126, ']') + "}"), "read");
}

}  // namespace
}  // namespace corvane::catalog::curseforge
