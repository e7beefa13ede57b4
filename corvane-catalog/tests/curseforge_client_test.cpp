// SPDX-License-Identifier: MIT
// The CurseForge client against a fixture catalogue on 127.0.0.1: what each
// lookup sends, how it reads the replies, what it caches, how it fails and
// how it waits when the catalogue asks it to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/catalog/curseforge/fingerprint.hpp"
#include "corvane/catalog/curseforge/identify.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/curseforge/request.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/curseforge_server.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/jar.hpp"

namespace corvane::catalog::curseforge {
namespace {

using base::ErrorKind;
using base::net::NetErrorKind;
using corvane::testing::CurseForgeServer;
using nlohmann::json;

constexpr std::string_view kKey = "test-key-$2a$10$abcdefghij";

json mod_object(std::uint64_t id, std::string name) {
  return json{
      {"id", id},
      {"gameId", 432},
      {"name", name},
      {"slug", base::to_lower_unicode(name)},
      {"links", {{"websiteUrl", "https://site.example/" + name}, {"wikiUrl", nullptr}}},
      {"summary", "About " + name},
      {"status", 4},
      {"downloadCount", 1000 + id},
      {"isFeatured", false},
      {"categories", json::array({{{"id", 423}, {"name", "Library"}, {"slug", "library"}}})},
      {"classId", 6},
      {"authors", json::array({{{"id", 1}, {"name", "author"}, {"url", "https://a.example"}}})},
      {"logo",
       {{"id", 2}, {"thumbnailUrl", "https://media.example/t.png"}, {"url", "https://media.example/l.png"}}},
      {"screenshots", json::array()},
      {"mainFileId", 1},
      {"dateCreated", "2020-01-01T00:00:00Z"},
      {"dateModified", "2023-01-01T00:00:00Z"},
      {"thumbsUpCount", 3}};
}

json file_object(std::uint64_t id, std::string name, json download_url,
                 std::vector<std::string> versions = {"1.20.1", "Fabric"}) {
  return json{{"id", id},
              {"gameId", 432},
              {"isAvailable", true},
              {"displayName", name + " display"},
              {"fileName", name},
              {"releaseType", 1},
              {"fileStatus", 4},
              {"hashes", json::array({{{"value", "  da39a3ee5e6b4b0d3255bfef95601890afd80709 "}, {"algo", 1}},
                                      {{"value", "d41d8cd98f00b204e9800998ecf8427e"}, {"algo", 2}}})},
              {"fileDate", "2023-06-01T10:00:00.000Z"},
              {"fileLength", 2048},
              {"downloadCount", 77},
              {"downloadUrl", download_url},
              {"gameVersions", versions},
              {"dependencies", json::array()},
              {"fileFingerprint", 1000 + id}};
}

class CurseForgeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CURSEFORGE_API_KEY", std::string(kKey).c_str(), 1);
    corvane::testing::process_data_root();
    ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeApi, server_.api_base()));
    ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeCdn, server_.cdn_base()));
    ASSERT_TRUE(settings::set_setting(base::endpoints::kModrinthApi,
                                      server_.api_base().substr(0, server_.api_base().size() - 3) + "/v2"));
  }

  CurseForgeServer server_;
  base::log::Capture log_;
};

TEST_F(CurseForgeClientTest, ModsAndFileListsAreFetchedOnceWithTheKey) {
  server_.add_mod(mod_object(101, "Alpha"));
  server_.add_file(101, file_object(5001, "alpha-1.jar", "https://cdn.example/alpha-1.jar"));
  server_.add_file(101, file_object(5002, "alpha-2.jar", nullptr));

  const auto mod = fetch_mod(101);
  ASSERT_TRUE(mod) << mod.error().display();
  EXPECT_EQ(mod->name, "Alpha");
  EXPECT_EQ(mod->latest_files.size(), 2u);
  EXPECT_EQ(category_names(*mod), std::vector<std::string>{"Library"});
  EXPECT_EQ(fetch_mod(101).value(), *mod);
  ASSERT_EQ(server_.requests("/v1/mods/101").size(), 1u);
  EXPECT_EQ(server_.requests("/v1/mods/101")[0].api_key, kKey);

  const auto files = fetch_mod_files(101, "1.20.1", "Fabric");
  ASSERT_TRUE(files) << files.error().display();
  EXPECT_EQ(files->size(), 2u);
  EXPECT_EQ(files->at(1).download_url, std::nullopt);
  EXPECT_EQ(fetch_first_file(101, "1.20.1", "Fabric")->id, 5001u);
  EXPECT_TRUE(fetch_mod_files(101, std::nullopt, "vanilla"));
  const auto listings = server_.requests("/v1/mods/101/files");
  ASSERT_EQ(listings.size(), 2u);
  EXPECT_EQ(listings[0].query, "gameVersion=1.20.1&modLoaderType=4");
  EXPECT_EQ(listings[1].query, "");

  const auto none = fetch_first_file(102, "1.7.10", "forge");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::NoCompatibleModVersion);
}

TEST_F(CurseForgeClientTest, FailingStatusesAreErrorsWithBoundedExcerptsAndNoSecret) {
  // 250 ASCII bytes, then a three-byte character across byte 300.
  const std::string body = std::string(299, 'x') + "\xE2\x82\xAC" + std::string(5000, 'y');
  server_.queue("/v1/mods/201", {404, body, {}});
  const auto missing = fetch_mod(201);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::ApiError);
  EXPECT_EQ(missing.error().text, "CurseForge API returned HTTP 404 Not Found: " + std::string(200, 'x'));
  bool logged = false;
  for (const auto& line : log_.lines(LOG_TARGET)) {
    if (line.message.starts_with("CurseForge API HTTP 404 Not Found: ")) {
      logged = true;
      EXPECT_EQ(line.message.find('y'), std::string::npos);  // the excerpt stops before the long tail
    }
  }
  EXPECT_TRUE(logged);
  // Nothing was cached: the next call asks again and gets the record.
  server_.add_mod(mod_object(201, "Beta"));
  EXPECT_TRUE(fetch_mod(201));
  EXPECT_EQ(server_.requests("/v1/mods/201").size(), 2u);

  server_.queue("/v1/mods", {429, "{}", {}});
  const std::uint64_t ids[] = {201};
  const auto batch = fetch_mods_batch(ids);
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error().text, "CurseForge batch get_mods failed: HTTP 429 Too Many Requests");
  EXPECT_FALSE(log_.any_contains(kKey));
}

TEST(CurseForgeRetryWait, RetryAfterLengthensTheBackOff) {
  struct Case {
    std::uint32_t index;
    NetErrorKind kind;
    std::optional<std::chrono::seconds> retry_after;
    std::int64_t millis;
  };
  for (const Case& c : {Case{1, NetErrorKind::Transient, std::nullopt, 544},
                        Case{2, NetErrorKind::ServerError, std::nullopt, 1088},
                        Case{1, NetErrorKind::RateLimited, std::nullopt, 2419},
                        Case{2, NetErrorKind::RateLimited, std::nullopt, 4838},
                        Case{1, NetErrorKind::RateLimited, std::chrono::seconds(1), 2419},
                        Case{1, NetErrorKind::RateLimited, std::chrono::seconds(7), 7000}}) {
    EXPECT_EQ(retry_wait(c.index, c.kind, c.retry_after).count(), c.millis);
  }
}

TEST_F(CurseForgeClientTest, RateLimitedLookupsWaitAsTheCatalogueAsks) {
  server_.add_mod(mod_object(301, "Gamma"));
  server_.add_file(301, file_object(6001, "gamma.jar", "https://cdn.example/gamma.jar"));
  server_.queue("/v1/fingerprints", {429, R"({"error":"slow down"})", {{"Retry-After", "3"}}});
  const std::uint32_t wanted[] = {7001};
  const auto matches = fetch_fingerprint_matches(wanted);
  ASSERT_TRUE(matches) << matches.error().display();
  ASSERT_EQ(matches->size(), 1u);
  EXPECT_EQ(matches->at(0).id, 301u);
  EXPECT_EQ(matches->at(0).fingerprint, 7001u);
  EXPECT_EQ(server_.requests("/v1/fingerprints").size(), 2u);
  EXPECT_TRUE(
      log_.contains(base::log::Level::Warn,
                    "[net] CF API 'fingerprint_matches' attempt 1/3 (RateLimited): HTTP status client error "
                    "(429 Too Many Requests) for url (" +
                        server_.api_base() + "/fingerprints)"));
  EXPECT_TRUE(log_.contains(base::log::Level::Info,
                            "[net] Retrying CF API 'fingerprint_matches' (attempt 2/3) after 3s"));

  // A status the loop does not retry ends it at once.
  server_.queue("/v1/fingerprints", {400, "{}", {}});
  const auto refused = fetch_fingerprint_matches(wanted);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with(
      "CurseForge API 'fingerprint_matches' failed: HTTP status client error (400 Bad Request)"));
  EXPECT_EQ(server_.requests("/v1/fingerprints").size(), 3u);
}

TEST_F(CurseForgeClientTest, MissingFingerprintsAreFilledByPosition) {
  const json file = file_object(6101, "f.jar", nullptr);
  json bare = file;
  bare.erase("fileFingerprint");
  const json reply = {{"data",
                       {{"exactMatches", json::array({{{"id", 1}, {"file", bare}},
                                                      {{"id", 2}, {"file", file}, {"fingerprint", 99}},
                                                      {{"id", 3}, {"file", bare}}})},
                        {"exactFingerprints", json::array({42, 43})}}}};
  server_.queue("/v1/fingerprints", {200, reply.dump(), {}});
  const std::uint32_t wanted[] = {42, 43, 44};
  const auto matches = fetch_fingerprint_matches(wanted);
  ASSERT_TRUE(matches) << matches.error().display();
  ASSERT_EQ(matches->size(), 3u);
  EXPECT_EQ(matches->at(0).fingerprint, 42u);
  EXPECT_EQ(matches->at(0).file.file_fingerprint, 42u);
  EXPECT_EQ(matches->at(1).fingerprint, 99u);
  EXPECT_EQ(matches->at(1).file.file_fingerprint, 7101u);
  EXPECT_EQ(matches->at(2).fingerprint, 0u);
  EXPECT_EQ(json::parse(server_.requests("/v1/fingerprints").at(0).body),
            json({{"fingerprints", {42, 43, 44}}}));
}

TEST_F(CurseForgeClientTest, BatchFilesResolveAddressesWithTheCdnFallback) {
  server_.add_file(401, file_object(4567890, "with space é.jar", nullptr));
  server_.add_file(401, file_object(3005, "direct.jar", " https://cdn.example/direct.jar "));
  json blank = file_object(999, "   ", "https://cdn.example/x.jar");
  server_.add_file(401, blank);
  const std::uint64_t ids[] = {4567890, 3005, 4567890, 999};
  std::vector<std::pair<std::uint32_t, std::string>> reports;
  const ModsFilesProgress progress{
      .total = 4, .report = [&](std::uint32_t current, std::uint32_t, const std::string& text) {
        reports.emplace_back(current, text);
      }};
  const auto files = fetch_mods_files(ids, &progress);
  ASSERT_TRUE(files) << files.error().display();
  ASSERT_EQ(files->size(), 2u);  // the entry with a blank name is skipped
  EXPECT_EQ(json::parse(server_.requests("/v1/mods/files").at(0).body),
            json({{"fileIds", {4567890, 3005, 999}}}));
  EXPECT_EQ(files->at(0).download_url, std::nullopt);
  EXPECT_EQ(file_download_url(files->at(0)), server_.cdn_base() + "files/4567/890/with space é.jar");
  EXPECT_EQ(file_download_url(files->at(1)), "https://cdn.example/direct.jar");
  EXPECT_EQ(files->at(0).sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(files->at(0).mod_id, 401u);
  EXPECT_EQ(reports,
            (std::vector<std::pair<std::uint32_t, std::string>>{{0, "Получение URL модов (0/4)..."}}));
  EXPECT_TRUE(log_.contains(base::log::Level::Info, "CurseForge mods/files: 3 of 4 ids"));
  EXPECT_TRUE(
      log_.contains(base::log::Level::Warn, "CurseForge mods/files: an entry without id/fileName skipped"));

  // A batch the catalogue answers 404 adds nothing; a reply without data fails.
  server_.queue("/v1/mods/files", {404, "", {}});
  EXPECT_EQ(fetch_mods_files(ids), std::vector<CurseForgeBatchFile>{});
  server_.queue("/v1/mods/files", {200, R"({"data":null})", {}});
  EXPECT_EQ(fetch_mods_files(ids).error().text, "CurseForge mods/files: no data");
}

TEST_F(CurseForgeClientTest, SearchesSendTheirFiltersAndShareTheCache) {
  server_.add_mod(mod_object(501, "Mini Map"));
  const auto page = search_mods("mini map:&", "1.20.1", "Fabric", "downloads", 10, 0);
  ASSERT_TRUE(page) << page.error().display();
  EXPECT_EQ(page->data.size(), 1u);
  EXPECT_EQ(page->pagination.total_count, 1u);
  // Relevance under any other name shares the entry; a different case of the loader does not.
  EXPECT_TRUE(search_mods("q", std::nullopt, "vanilla", std::nullopt, 20, 0));
  EXPECT_TRUE(search_mods("q", std::nullopt, "vanilla", "Downloads", 20, 0));
  EXPECT_TRUE(search_mods("q", std::nullopt, "NeoForge", "name", 20, 40));
  const auto searches = server_.requests("/v1/mods/search");
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(searches[0].query,
            "gameId=432&classId=6&searchFilter=mini+map%3A%26&pageSize=10&index=0&sortField=6&sortOrder=desc&"
            "gameVersion=1.20.1&modLoaderType=4");
  EXPECT_EQ(searches[1].query,
            "gameId=432&classId=6&searchFilter=q&pageSize=20&index=0&sortField=2&sortOrder=desc");
  EXPECT_EQ(
      searches[2].query,
      "gameId=432&classId=6&searchFilter=q&pageSize=20&index=40&sortField=4&sortOrder=asc&modLoaderType=6");

  // An error status is an error even when its body reads as a page, and is not kept.
  server_.queue("/v1/mods/search", {403, page ? base::codec::to_json(*page) : "", {}});
  const auto refused = search_mods("other", std::nullopt, std::nullopt, std::nullopt, 5, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Http);
  EXPECT_TRUE(search_mods("other", std::nullopt, std::nullopt, std::nullopt, 5, 0));
}

TEST_F(CurseForgeClientTest, ChangelogsAreTrimmedAndTheirAbsenceRemembered) {
  server_.set_changelog(601, 1, "  \n<p>Fixed \"quotes\" and \\ slashes</p>\n\nMore  \t\n");
  server_.set_changelog(601, 2, " \n\t ");
  EXPECT_EQ(fetch_changelog(601, 1), "<p>Fixed \"quotes\" and \\ slashes</p>\n\nMore");
  EXPECT_EQ(fetch_changelog(601, 1), "<p>Fixed \"quotes\" and \\ slashes</p>\n\nMore");
  EXPECT_EQ(fetch_changelog(601, 2), std::nullopt);
  EXPECT_EQ(fetch_changelog(601, 3), std::nullopt);  // 404
  EXPECT_EQ(fetch_changelog(601, 3), std::nullopt);
  EXPECT_EQ(server_.requests("/v1/mods/601/files/1/changelog").size(), 1u);
  EXPECT_EQ(server_.requests("/v1/mods/601/files/3/changelog").size(), 1u);
}

TEST_F(CurseForgeClientTest, FilesAreFetchedByIdWithNotFoundAsItsOwnError) {
  server_.add_file(701, file_object(7001, "seven.jar", "https://cdn.example/seven.jar"));
  const auto file = fetch_file(701, 7001);
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_EQ(file->file_name, "seven.jar");
  EXPECT_TRUE(fetch_file(701, 7001));
  EXPECT_EQ(server_.requests("/v1/mods/701/files/7001").size(), 1u);

  const auto missing = fetch_file(701, 7002);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::ModNotFound);
  EXPECT_EQ(missing.error().text, "CurseForge file 7002 of mod 701");

  server_.queue("/v1/mods/701/files/7003", {200, "<html>not json</html>", {}});
  EXPECT_TRUE(fetch_file_uncached(701, 7003).error().text.starts_with("CurseForge file 701: not JSON ("));
  const auto first = fetch_file_uncached(701, std::nullopt);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((**first)["id"], 7001);
  EXPECT_EQ(server_.requests("/v1/mods/701/files").back().query, "pageSize=1");
}

TEST_F(CurseForgeClientTest, BatchModsClassesAndModpackVersions) {
  json pack = mod_object(801, "Pack");
  pack["classId"] = 4471;
  server_.add_mod(pack);
  server_.add_mod(mod_object(802, "Shaders"));
  const std::uint64_t twice[] = {801, 801};
  const auto mods = fetch_mods_batch(twice);
  ASSERT_TRUE(mods) << mods.error().display();
  EXPECT_EQ(mods->size(), 2u);
  EXPECT_EQ(server_.requests("/v1/mods").back().body, R"({"modIds":[801,801]})");
  EXPECT_EQ(fetch_mods_batch({}), std::vector<CurseForgeMod>{});

  const std::uint64_t projects[] = {802, 801, 802, 803};
  const auto classes = fetch_class_ids(projects);
  ASSERT_TRUE(classes) << classes.error().display();
  EXPECT_EQ(*classes, (std::map<std::uint64_t, std::uint64_t>{{801, 4471}, {802, 6}}));
  EXPECT_EQ(server_.requests("/v1/mods").back().body, R"({"modIds":[802,801,803]})");

  json listed = file_object(8101, "pack-1.zip", "https://cdn.example/pack-1.zip",
                            {"1.20.1", "Forge", "Client", "NEOFORGE"});
  server_.add_file(801, listed);
  server_.add_file(801, file_object(8102, "pack-2.zip", nullptr));
  const auto versions = fetch_modpack_versions("+801", "1.20 Pre-release 1", "Forge");
  ASSERT_TRUE(versions) << versions.error().display();
  ASSERT_EQ(versions->size(), 1u);  // the file without an address is left out
  EXPECT_EQ(versions->at(0), (ModpackVersion{.id = "8101",
                                             .name = "pack-1.zip display",
                                             .version_number = "pack-1.zip",
                                             .game_versions = {"1.20.1", "Client"},
                                             .loaders = {"Forge", "NEOFORGE"},
                                             .downloads = 77,
                                             .download_url = "https://cdn.example/pack-1.zip",
                                             .file_size = 2048}));
  EXPECT_EQ(server_.requests("/v1/mods/801/files").back().query,
            "pageSize=50&gameVersion=1.20%20Pre-release%201&modLoaderType=1");
  for (const char* bad : {"12a45", "-5", "", " 1", "18446744073709551616"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(fetch_modpack_versions(bad, std::nullopt, std::nullopt).error().text, "Invalid project ID");
  }
}

TEST_F(CurseForgeClientTest, NameSearchPairsEachHitWithItsFirstFile) {
  server_.add_mod(mod_object(901, "One"));
  server_.add_file(901, file_object(9101, "one.jar", "https://cdn.example/one.jar"));
  json no_logo = mod_object(902, "Two");
  no_logo.erase("logo");
  server_.add_mod(no_logo);
  server_.add_file(902, file_object(9201, "two.jar", nullptr));
  server_.add_mod(mod_object(903, "Three"));  // no files: dropped, not replaced
  const auto hits = search_mod_by_name("two words+", ApiSource::Curseforge, "1.20.1", "NeoForge");
  ASSERT_TRUE(hits) << hits.error().display();
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ(
      base::codec::to_json(hits->at(1)),
      R"({"project_id":"902","slug":"two","name":"Two","version":"two.jar display","version_id":"9201",)"
      R"("download_url":null,"file_name":"two.jar","file_size":2048,"source":"curseforge","icon_url":null})");
  EXPECT_EQ(hits->at(0).icon_url, "https://media.example/l.png");
  EXPECT_EQ(server_.requests("/v1/mods/search").back().query,
            "gameId=432&classId=6&searchFilter=two%20words%2B&pageSize=5&gameVersion=1.20.1&modLoaderType=6");

  server_.queue("/v1/mods/search", {403, R"({"error":"Forbidden"})", {}});
  const auto refused = search_mod_by_name("x", ApiSource::Curseforge, std::nullopt, "vanilla");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with("CurseForge API 'search_mods' failed: "));
}

TEST_F(CurseForgeClientTest, LocalFilesAreIdentifiedByTheirFingerprint) {
  corvane::testing::TempDir dir;
  const auto jar = dir / "known.jar";
  corvane::testing::write_jar(jar, {{"fabric.mod.json", R"({"id":"known"})"}, {"a/B.class", "\xCA\xFE"}});
  const std::optional<std::uint32_t> fingerprint = compute_curseforge_fingerprint(jar);
  ASSERT_TRUE(fingerprint);
  server_.add_mod(mod_object(1001, "Known"));
  json file = file_object(10001, "known.jar", "https://cdn.example/known.jar");
  file["fileFingerprint"] = *fingerprint;
  server_.add_file(1001, file);
  set_mod_id_reader([](const std::filesystem::path&) { return std::optional<std::string>("known"); });

  const auto known = verify_mod_file(jar.string());
  ASSERT_TRUE(known) << known.error().display();
  EXPECT_EQ(*known, (ModFileVerification{.verified = true,
                                         .platform = "curseforge",
                                         .project_name = "Known",
                                         .project_slug = "known",
                                         .version = "known.jar display",
                                         .mod_id = "known"}));
  // Modrinth was asked first (the fixture does not know the file there).
  EXPECT_EQ(server_.requests("/v2/version_files").size(), 1u);

  // A file Modrinth knows is answered from there; CurseForge is not asked.
  const auto on_modrinth = dir / "on-modrinth.jar";
  corvane::testing::write_jar(on_modrinth, {{"quilt.mod.json", "{}"}});
  const std::string sha1 = base::sha1_file_hex(on_modrinth).value();
  const json version = {{"id", "v1"},
                        {"project_id", "P1"},
                        {"name", "On Modrinth 1.0"},
                        {"version_number", "1.0"},
                        {"dependencies", json::array()},
                        {"game_versions", {"1.20.1"}},
                        {"loaders", {"quilt"}},
                        {"files", json::array()},
                        {"date_published", "2023-01-01T00:00:00Z"},
                        {"downloads", 1},
                        {"version_type", "release"}};
  server_.queue("/v2/version_files", {200, json{{sha1, version}}.dump(), {}});
  const std::size_t asked = server_.requests("/v1/fingerprints").size();
  EXPECT_EQ(verify_mod_file(on_modrinth.string()).value(),
            (ModFileVerification{.verified = true,
                                 .platform = "modrinth",
                                 .project_name = "On Modrinth 1.0",
                                 .project_slug = "P1",
                                 .version = "1.0",
                                 .mod_id = "known"}));
  EXPECT_EQ(server_.requests("/v1/fingerprints").size(), asked);

  corvane::testing::write_file(dir / "other.txt", "not a jar");
  const auto other = verify_mod_file((dir / "other.txt").string());
  ASSERT_TRUE(other);
  EXPECT_EQ(other->platform, "unknown");
  EXPECT_FALSE(other->verified);

  const auto absent = verify_mod_file((dir / "absent.jar").string());
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, ErrorKind::InvalidConfig);
  EXPECT_TRUE(absent.error().text.starts_with("Hash calculation failed: "));
  set_mod_id_reader(nullptr);
}

// Without a key the catalogue is not asked and says why; the key is fixed per
// process, so this runs in a child of its own.
TEST(CurseForgeWithoutKey, LookupsFailClearly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("CURSEFORGE_API_KEY");
        const std::uint64_t ids[] = {1};
        const auto batch = fetch_mods_batch(ids);
        const std::uint32_t prints[] = {1};
        const auto matches = fetch_fingerprint_matches(prints);
        const bool clear =
            !batch && batch.error().text.find("API key is not configured") != std::string::npos && !matches &&
            matches.error().text.find("API key is not configured") != std::string::npos;
        std::exit(clear ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::catalog::curseforge
