// SPDX-License-Identifier: MIT
// The loader version lookups and the supported-game-version lists against
// metadata servers on 127.0.0.1: orders, caching, the NeoForge fallback, and
// the two interface commands.
#include <gtest/gtest.h>

#include <future>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "corvane/testing/loader_fixture.hpp"

namespace corvane::game {
namespace {

using Texts = std::vector<std::string>;
using testing::stable_marked;
namespace ep = base::endpoints;

const std::string kNeoList = "/neo/api/maven/versions/releases/net/neoforged/neoforge";
const std::string kForgeMetadata = "/forge/net/minecraftforge/forge/maven-metadata.xml";

// The caches live as long as the test program: every test asks for game
// versions no other test asks for.
class LoaderLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_data_folder();
    testing::set_setting(ep::kFabricMeta, meta.url("/fabric/v2"));
    testing::set_setting(ep::kQuiltMeta, meta.url("/quilt/v3"));
    testing::set_setting(ep::kNeoForgeMaven, meta.url("/neo"));
    testing::set_setting(ep::kForgeMaven, meta.url("/forge"));
  }

  static std::string loader_list(std::initializer_list<std::pair<std::string, bool>> entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [version, stable] : entries) {
      list.push_back(
          {{"loader",
            {{"separator", "."}, {"build", 1}, {"maven", "m"}, {"version", version}, {"stable", stable}}},
           {"intermediary", {{"version", "x"}}}});
    }
    return list.dump();
  }

  testing::GameServices meta;
};

TEST_F(LoaderLookups, FabricListIsSortedFetchedOnceAndServedFromTheCache) {
  const std::string path = "/fabric/v2/versions/loader/1.20.1";
  meta.serve(path, loader_list({{"0.15.10", true}, {"0.16.0-beta.1", false}, {"0.15.11", true}}));
  base::log::Capture capture;

  std::vector<std::future<base::Result<std::vector<FabricLoader>>>> callers;
  for (int i = 0; i < 4; ++i) {
    callers.push_back(std::async(std::launch::async, [] { return fetch_fabric_loader_versions("1.20.1"); }));
  }
  for (auto& caller : callers) {
    auto list = caller.get();
    ASSERT_TRUE(list) << list.error().display();
    EXPECT_EQ(stable_marked(*list), (Texts{"0.16.0-beta.1?", "0.15.11", "0.15.10"}));
  }
  EXPECT_EQ(latest_fabric_version("1.20.1"), "0.15.11");
  EXPECT_EQ(latest_loader_version("1.20.1", db::LoaderType::Fabric), "0.15.11");
  EXPECT_EQ(get_loader_versions("1.20.1", "Fabric"), (Texts{"0.16.0-beta.1", "0.15.11", "0.15.10"}));
  EXPECT_EQ(meta.count(path), 1u);
  EXPECT_TRUE(capture.any_contains("Fetching Fabric versions for 1.20.1"));
  EXPECT_TRUE(capture.any_contains("Using cached Fabric versions for 1.20.1"));
}

TEST_F(LoaderLookups, QuiltStableFlagsComeFromTheVersionTexts) {
  meta.serve("/quilt/v3/versions/loader/1.20.4", loader_list({{"0.26.3", false}, {"0.26.4-beta.5", true}}));
  auto list = fetch_quilt_loader_versions("1.20.4");
  ASSERT_TRUE(list) << list.error().display();
  EXPECT_EQ(stable_marked(*list), (Texts{"0.26.4-beta.5?", "0.26.3"}));
  EXPECT_EQ(latest_quilt_version("1.20.4"), "0.26.3");
  EXPECT_EQ(get_loader_versions("1.20.4", "quilt"), (Texts{"0.26.4-beta.5", "0.26.3"}));

  meta.serve("/quilt/v3/versions/loader/1.19.4",
             loader_list({{"0.20.0-beta.1", true}, {"0.21.0-beta.2", true}}));
  EXPECT_EQ(latest_quilt_version("1.19.4"), "0.21.0-beta.2");
}

TEST_F(LoaderLookups, EmptyListsAreCachedAndFailuresAreNot) {
  meta.serve("/fabric/v2/versions/loader/1.20.2", "[]");
  for (int i = 0; i < 2; ++i) {
    auto latest = latest_fabric_version("1.20.2");
    ASSERT_FALSE(latest);
    EXPECT_EQ(latest.error().display(), "Loader version not found: fabric for Minecraft 1.20.2");
  }
  EXPECT_EQ(meta.count("/fabric/v2/versions/loader/1.20.2"), 1u);

  const std::string path = "/fabric/v2/versions/loader/1.18.2";
  auto missing = fetch_fabric_loader_versions("1.18.2");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), "API_ERROR");
  meta.serve(path, loader_list({{"0.14.0", true}}));
  EXPECT_EQ(latest_fabric_version("1.18.2"), "0.14.0");
  EXPECT_EQ(meta.count(path), 2u);
}

TEST_F(LoaderLookups, NeoForgeVersionsOfAGameVersionWithTheFilteredFallback) {
  meta.serve(
      kNeoList,
      R"({"isSnapshot":false,"versions":["21.0.167","21.1.1-beta","21.10.3","21.1.77","20.4.80-beta"]})");
  meta.serve(kNeoList + "?filter=20.1&limit=100",
             R"({"isSnapshot":false,"versions":["20.1.5","20.10.1","20.1.12"]})");
  base::log::Capture capture;

  EXPECT_EQ(fetch_neoforge_versions("1.21.1"), (Texts{"21.1.77", "21.1.1-beta"}));
  EXPECT_EQ(get_loader_versions("1.20.1", "neoforge"), (Texts{"20.1.12", "20.1.5"}));
  EXPECT_TRUE(capture.any_contains(
      "No NeoForge versions found with prefix '20.1' for MC 1.20.1, trying filtered API..."));
  EXPECT_TRUE(capture.any_contains("Filtered API returned 2 compatible NeoForge versions for MC 1.20.1"));

  // A failing fallback leaves the empty list, which is cached like any other.
  for (int i = 0; i < 2; ++i) {
    auto latest = latest_neoforge_version("1.20.2");
    ASSERT_FALSE(latest);
    EXPECT_EQ(latest.error().code(), "LOADER_NOT_FOUND");
  }
  EXPECT_EQ(meta.count(kNeoList + "?filter=20.2&limit=100"), 1u);
  EXPECT_TRUE(capture.any_contains("Filtered NeoForge API failed: "));
  EXPECT_EQ(meta.count(kNeoList), 3u);
}

TEST_F(LoaderLookups, ForgeVersionsAndSupportedGameVersionsFromMavenMetadata) {
  meta.serve(kForgeMetadata,
             "<metadata>\n<versioning>\n<latest>1.20.1-47.2.0</latest>\n<versions>\n"
             "    <version>1.12.2-14.23.5.2859</version>\r\n"
             "<version>1.12.2-14.23.5.2860</version>\n"
             "<version>1.12-14.21.1.2443</version>\n"
             "<version>1.12.2-14.23.5.2861\n</version>\n"
             "<version>1.20.1-47.1.0</version>\n<version>1.20.1-47.2.0</version>\n"
             "<version>1.7.10_pre4-10.12.2.1149-prerelease</version>\n"
             "<version>1.7.10-10.13.4.1614-1.7.10</version>\n<version>1.21</version>\n"
             "<version>1.21.1-52.0.1</version>\n</versions>\n</versioning>\n</metadata>\n");

  EXPECT_EQ(fetch_forge_versions("1.12.2"), (Texts{"14.23.5.2860", "14.23.5.2859"}));
  EXPECT_EQ(latest_loader_version("1.20.1", db::LoaderType::Forge), "47.2.0");
  const Texts games{"1.21.1", "1.21", "1.20.1", "1.12.2", "1.12", "1.7.10", "1.7.10_pre4"};
  EXPECT_EQ(fetch_forge_game_versions(), games);
  EXPECT_EQ(get_loader_supported_mc_versions("FORGE"), games);
  EXPECT_EQ(meta.count(kForgeMetadata), 3u);
}

TEST_F(LoaderLookups, SupportedGameVersionsOfFabricQuiltAndNeoForge) {
  meta.serve("/fabric/v2/versions/game",
             R"([{"version":"1.21.4","stable":true},{"version":"25w02a","stable":false},
                 {"version":"1.21.3","stable":true,"other":1}])");
  EXPECT_EQ(get_loader_supported_mc_versions("fabric"), (Texts{"1.21.4", "1.21.3"}));

  meta.serve(
      kNeoList,
      R"({"isSnapshot":false,"versions":["20.4.237","20.4.80-beta","21.0.167","21.1.77","20.2.3-beta","x"]})");
  EXPECT_EQ(get_loader_supported_mc_versions("neoforge"), (Texts{"1.21.1", "1.21", "1.20.4", "1.20.2"}));

  // An element without `stable` makes the answer unreadable: one attempt, nothing cached.
  meta.serve("/quilt/v3/versions/game", R"([{"version":"1.21.4"}])");
  auto unreadable = fetch_quilt_game_versions();
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code(), "JSON_ERROR");
  meta.serve("/quilt/v3/versions/game", R"([{"version":"1.21.4","stable":true}])");
  EXPECT_EQ(get_loader_supported_mc_versions("Quilt"), (Texts{"1.21.4"}));
  EXPECT_EQ(get_loader_supported_mc_versions("Quilt"), (Texts{"1.21.4"}));
  EXPECT_EQ(meta.count("/quilt/v3/versions/game"), 2u);
}

TEST_F(LoaderLookups, CommandsRefuseUnknownLoadersAndAnswerVanillaWithoutRequests) {
  for (const std::string loader : {"optifine", "fabric ", "", "liteloader"}) {
    for (auto answer : {get_loader_versions("1.20.1", loader), get_loader_supported_mc_versions(loader)}) {
      ASSERT_FALSE(answer) << loader;
      EXPECT_EQ(answer.error().code(), "INVALID_CONFIG");
      EXPECT_EQ(answer.error().display(), "Invalid configuration: Invalid loader: " + loader);
    }
  }
  EXPECT_EQ(get_loader_versions("anything", "Vanilla"), Texts{"vanilla"});
  EXPECT_EQ(get_loader_supported_mc_versions("vanilla"), Texts{});
  EXPECT_EQ(latest_loader_version("1.20.1", db::LoaderType::Vanilla), "vanilla");
  EXPECT_EQ(meta.total(), 0u);
}

TEST(LoaderKeyLocks, OneLockPerKeyWhileItIsHeld) {
  const auto held = loader_key_lock("held-key");
  EXPECT_EQ(loader_key_lock("held-key"), held);
  for (int i = 0; i < 80; ++i) loader_key_lock("other-" + std::to_string(i));
  EXPECT_EQ(loader_key_lock("held-key"), held);
}

}  // namespace
}  // namespace corvane::game
