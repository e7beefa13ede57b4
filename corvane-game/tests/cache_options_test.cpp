// SPDX-License-Identifier: MIT
// The versions cache against a fixture manifest, the resource-pack line of
// options.txt and the Java installation rows.
#include <gtest/gtest.h>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/time.hpp"
#include "corvane/game/java_rows.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/options.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

using Clock = std::chrono::system_clock;

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_data_folder();
    testing::set_setting(base::endpoints::kGameMeta, services.url(""));
  }
  testing::GameServices services;
};

TEST_F(CacheTest, FreshnessIsADayByTheNewestRow) {
  const auto now = Clock::now();
  EXPECT_TRUE(versions_cache_needs_refresh(now).value());
  auto stamp = [&](std::chrono::seconds age) {
    testing::exec_sql(
        "DELETE FROM minecraft_versions; INSERT INTO minecraft_versions VALUES ('a','r','t','u',8,'" +
        base::rfc3339_utc(now - age) + "')");
  };
  stamp(std::chrono::seconds(86399));
  EXPECT_FALSE(versions_cache_needs_refresh(now).value());
  stamp(std::chrono::seconds(86400));
  EXPECT_TRUE(versions_cache_needs_refresh(now).value());
  stamp(std::chrono::seconds(-3600));
  EXPECT_FALSE(versions_cache_needs_refresh(now).value());
  testing::exec_sql("UPDATE minecraft_versions SET cached_at = 'yesterday'");
  EXPECT_TRUE(versions_cache_needs_refresh(now).value());
  EXPECT_EQ(parse_rfc3339("2024-01-31 23:59:59.5+03:00"), parse_rfc3339("2024-01-31T20:59:59.500Z"));
}

TEST_F(CacheTest, FetchStoresRowsAndFallsBackToAStaleCache) {
  services.serve(std::string(kVersionManifestPath),
                 R"({"latest":{"release":"1.20.1","snapshot":"23w31a"},"versions":[
                   {"id":"1.20.1","type":"release","url":"http://x/1.20.1.json","time":"t","releaseTime":"2023-06-07T09:35:21+00:00"},
                   {"id":"23w31a","type":"snapshot","url":"http://x/23w31a.json","time":"t","releaseTime":"r"}]})");
  ASSERT_TRUE(fetch_minecraft_version_manifest());
  EXPECT_EQ(lookup_version_url("1.20.1").value(), "http://x/1.20.1.json");
  EXPECT_EQ(lookup_version_url("1.0").error().display(), "Database error: Query returned no rows");
  EXPECT_TRUE(has_cached_versions().value());

  // Stale rows and a service that answers with a broken manifest: the cache serves.
  testing::exec_sql("UPDATE minecraft_versions SET cached_at = '2000-01-01T00:00:00Z'");
  services.serve(std::string(kVersionManifestPath),
                 R"({"latest":{"release":"a","snapshot":"b"},"versions":[{"id":"x"}]})");
  base::log::Capture capture;
  ASSERT_TRUE(fetch_minecraft_version_manifest());
  EXPECT_TRUE(capture.any_contains("Mojang manifest fetch failed, using stale cache: "));
  testing::exec_sql("DELETE FROM minecraft_versions");
  auto failed = fetch_minecraft_version_manifest();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, base::ErrorKind::Json);
}

TEST_F(CacheTest, AVersionMissingFromAFreshCacheIsLookedUpInANewList) {
  // The start-up refresh has not stored the list yet, or the version came out since.
  services.serve(std::string(kVersionManifestPath),
                 R"({"latest":{"release":"1.20.1","snapshot":"1.20.1"},"versions":[
                   {"id":"1.20.1","type":"release","url":"http://x/1.20.1.json","time":"t","releaseTime":"r"}]})");
  testing::exec_sql("INSERT INTO minecraft_versions VALUES ('1.19','release','t','http://x/1.19.json',17,'" +
                    base::rfc3339_utc(Clock::now()) + "')");
  EXPECT_EQ(resolve_version_url("1.19").value(), "http://x/1.19.json");
  EXPECT_EQ(services.count(kVersionManifestPath), 0u);
  EXPECT_EQ(resolve_version_url("1.20.1").value(), "http://x/1.20.1.json");
  EXPECT_EQ(services.count(kVersionManifestPath), 1u);
  EXPECT_EQ(resolve_version_url("9.9").error().display(), "Database error: Query returned no rows");
}

TEST(OptionsTxt, ResourcePackLine) {
  struct Case {
    const char* before;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"", "resourcePacks:[\"vanilla\",\"file/Pack.zip\"]"},
      {"fov:0.5\r\nresourcePacks:[\"vanilla\"]\r\nlang:en_us\r\n",
       "fov:0.5\nresourcePacks:[\"vanilla\",\"file/Pack.zip\"]\nlang:en_us"},
      {"resourcePacks:  []  ", "resourcePacks:[\"vanilla\",\"file/Pack.zip\"]"},
      {"resourcePacks:[ ]", "resourcePacks:[ ,\"file/Pack.zip\"]"},
      {"resourcePacks:[\"file/Pack.zip.old\"]", std::nullopt},
      {"resourcePacks:x\nresourcePacks:[]",
       "resourcePacks:[\"vanilla\",\"file/Pack.zip\"]\nresourcePacks:[]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with_resource_pack_enabled(c.before, "Pack.zip"), c.after) << c.before;

  corvane::testing::process_data_root();
  const auto folder = base::instances_dir() / "packs";
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / "options.txt");
  enable_resource_pack_in_options("A.zip", "packs");
  enable_resource_pack_in_options("B.zip", "packs");
  enable_resource_pack_in_options("C.zip", std::nullopt);
  enable_resource_pack_in_options("C.zip", "../escape");
  EXPECT_EQ(testing::read_file(folder / "options.txt"),
            "resourcePacks:[\"vanilla\",\"file/A.zip\",\"file/B.zip\"]");

  testing::write_file(folder / "options.txt", "lang:\xFF");
  base::log::Capture capture;
  enable_resource_pack_in_options("A.zip", "packs");
  EXPECT_TRUE(capture.any_contains("options.txt не прочитан, ресурспак не включён: "));
  EXPECT_EQ(testing::read_file(folder / "options.txt"), "lang:\xFF");
}

TEST(JavaRows, RowsOfTheWrongKindAreDropped) {
  corvane::testing::process_data_root();
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn);
  ASSERT_TRUE((*conn)->execute_batch(
      "DELETE FROM java_installations;"
      "INSERT INTO java_installations (version, path, vendor, is_auto_installed, installed_at) VALUES"
      " ('17', '/j/a', NULL, 2, 't'), ('17', '/j/B', 'Eclipse', 0, 't'), ('17', '/j/c', 'x', 5000000000, "
      "'t'),"
      " ('17', '/j/d', 'x', 'yes', 't'), ('8', '/j/e', 'x', 0, 't'), ('21', '/j/f', 'x', 0, 't'),"
      " ('+11', '/j/g', 'x', 0, 't'), ('11.0', '/j/h', 'x', 0, 't'), ('', '/j/i', 'x', 0, 't');"));
  auto stmt =
      (*conn)->prepare("SELECT path, vendor, is_auto_installed FROM java_installations WHERE version = ?1");
  ASSERT_TRUE(stmt && stmt->bind(1, "17"));
  auto rows = read_java_installation_rows(*stmt, std::string("/j/b"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(base::codec::to_json(rows[0]),
            R"({"path":"/j/a","vendor":null,"is_auto_installed":true,"is_active":false})");
  EXPECT_FALSE(rows[1].is_active);
  auto again =
      (*conn)->prepare("SELECT path, vendor, is_auto_installed FROM java_installations WHERE version = ?1");
  ASSERT_TRUE(again && again->bind(1, "17"));
  EXPECT_TRUE(read_java_installation_rows(*again, std::string("/j/B"))[1].is_active);

  auto majors = (*conn)->prepare("SELECT DISTINCT version FROM java_installations ORDER BY version");
  ASSERT_TRUE(majors);
  EXPECT_EQ(read_java_major_rows(*majors), (std::vector<std::uint32_t>{11, 17, 21, 8}));
}

}  // namespace
}  // namespace corvane::game
