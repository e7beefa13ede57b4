// SPDX-License-Identifier: MIT
// The text rules of loader versions, their orders, Maven coordinates and
// repositories, and the loader metadata records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/base/log.hpp"
#include "corvane/game/loader_records.hpp"
#include "corvane/game/loader_version_texts.hpp"
#include "corvane/game/maven.hpp"
#include "corvane/game/version_profiles.hpp"
#include "corvane/testing/loader_fixture.hpp"
#include "loader_cache.hpp"

namespace corvane::game {
namespace {

using Texts = std::vector<std::string>;
using testing::stable_marked;

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(NeoForgeVersions, PrefixAndReverseMapping) {
  const std::pair<std::string, std::optional<std::string>> prefixes[] = {
      {"1.20.1", "20.1"}, {"1.21", "21.0"},   {"1.20.04", "20.4"},
      {"1.20.0", "20.0"}, {"26.1", "26.1.0"}, {"26.1.2", "26.1.2"},
      {"1.21-pre1", {}},  {"24w14a", {}},     {"1.21.", {}},
      {"1.2.3.4", {}},    {"", {}},
  };
  for (const auto& [game, prefix] : prefixes) EXPECT_EQ(neoforge_version_prefix(game), prefix) << game;
  EXPECT_EQ(neoforge_prefix_or_version("24w14a"), "24w14a");

  const std::pair<std::string, std::optional<std::string>> games[] = {
      {"21.1.77", "1.21.1"}, {"21.0.3-beta", "1.21"}, {"20.4.80-beta", "1.20.4"},
      {"1.2.3", {}},         {"26.1.0.3", "26.1"},    {"26.1.2.5+build", "26.1.2"},
      {"21.1", {}},          {"1.2.3.4.5", {}},       {"1.20.1-47.1.3", {}},
  };
  for (const auto& [neo, game] : games) EXPECT_EQ(game_version_from_neoforge(neo), game) << neo;

  EXPECT_EQ(filter_neoforge_versions({"21.1.77", "21.10.2", "21.1.3-beta", "21.1"}, "21.1"),
            (Texts{"21.1.77", "21.1.3-beta", "21.1"}));
}

TEST(NeoForgeVersions, CompatibilityCheckNamesTheExpectedStart) {
  base::log::Capture capture;
  EXPECT_TRUE(validate_neoforge_compatibility("21.1.77", "1.21.1"));
  EXPECT_TRUE(validate_neoforge_compatibility("24w14a", "24w14a"));
  auto refused = validate_neoforge_compatibility("21.10.2", "1.21.1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "Invalid configuration: NeoForge version 21.10.2 is incompatible with Minecraft 1.21.1. Expected "
            "version starting with 21.1");
  EXPECT_EQ(capture.lines("corvane_game::loaders").size(), 3u);
}

TEST(ForgeVersions, JarNamesAndMavenMetadata) {
  EXPECT_TRUE(is_forge_jar_for_version("forge-1.20.1-47.2.0.jar", "1.20.1", "47.2.0"));
  EXPECT_TRUE(is_forge_jar_for_version("forge-1.20.1-47.2.0.jar", "1.20.1", "1.20.1-47.2.0"));
  EXPECT_TRUE(is_forge_jar_for_version("forge-1.20.1-47.2.0.jar", "1.20.1", "   "));
  EXPECT_FALSE(is_forge_jar_for_version("forge-1.20.10-x.jar", "1.20.1", std::nullopt));
  EXPECT_FALSE(is_forge_jar_for_version("neoforge-21.1.77.jar", "21.1.77", std::nullopt));
  EXPECT_FALSE(is_forge_jar_for_version("forge-1.20.1-47.2.0.jar", "1.20.1", "47.1.0"));

  const std::string metadata = R"(<metadata><versioning><versions>
    <version>1.20.1-47.1.3</version>
    <version>1.19.4-45.1.0</version>
    <version>1.20.1-47.10.0</version><version>1.20.1-47.2.0</version>
    <version>1.20.1-</version>
    <version>1.20.1-47.2.0</version>
  </versions></versioning></metadata>)";
  EXPECT_EQ(versions_from_maven_metadata(metadata, "1.20.1"), (Texts{"47.10.0", "47.2.0", "47.1.3"}));
  EXPECT_EQ(versions_from_maven_metadata("<version>1.7.10-10.13.4.1614-1.7.10</version>", "1.7.10"),
            (Texts{"10.13.4.1614"}));
}

TEST(LoaderProfiles, InstalledVersionFromProfile) {
  using db::LoaderType;
  const auto profile = [](std::string_view text) { return nlohmann::json::parse(text); };
  const struct {
    LoaderType loader;
    std::string document;
    std::optional<std::string> version;
  } cases[] = {
      {LoaderType::Fabric, R"({"id":"fabric-loader-0.15.7-1.20.1"})", "0.15.7"},
      {LoaderType::Fabric, R"({"id":"x","libraries":[{"name":"net.fabricmc:fabric-loader:0.16.0"}]})",
       "0.16.0"},
      {LoaderType::Quilt, R"({"id":"quilt-loader-0.26.3-1.20.1"})", "0.26.3"},
      {LoaderType::NeoForge, R"({"id":"neoforge-21.1.77"})", "21.1.77"},
      {LoaderType::NeoForge, R"({"id":"x","libraries":[{"name":"net.neoforged:neoforge:1"}]})", {}},
      {LoaderType::Forge, R"({"forge_version":"47.2.0"})", "47.2.0"},
      {LoaderType::Forge, R"({"forge_version":""})", {}},
      {LoaderType::Vanilla, R"({"id":"1.20.1"})", {}},
      {LoaderType::Fabric, R"({"id":"fabric-loader-a b"})", {}},
      {LoaderType::Fabric, R"({"id":"fabric-loader-../x"})", {}},
      {LoaderType::Fabric, R"({"id":"fabric-loader-)" + std::string(65, 'a') + R"("})", {}},
      {LoaderType::Fabric, R"({"id":"fabric-loader-)" + std::string(64, 'a') + R"("})", std::string(64, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loader_version_from_profile(c.loader, "1.20.1", profile(c.document)), c.version) << c.document;
  }
}

TEST(ServerLoaders, ParsedCaseInsensitively) {
  EXPECT_EQ(parse_server_loader_type("NeoForge"), ServerLoaderType::NeoForge);
  EXPECT_EQ(parse_server_loader_type("FABRIC"), ServerLoaderType::Fabric);
  EXPECT_EQ(parse_server_loader_type("Liteloader").error(), "Unknown loader: Liteloader");
  EXPECT_EQ(to_string(ServerLoaderType::Quilt), "quilt");
}

std::vector<FabricLoader> entries(std::initializer_list<std::pair<std::string, bool>> list) {
  std::vector<FabricLoader> out;
  for (const auto& [version, stable] : list) {
    FabricLoader entry;
    entry.version = version;
    entry.stable = stable;
    out.push_back(std::move(entry));
  }
  return out;
}

TEST(LoaderOrders, FabricAndQuiltEntries) {
  auto fabric = entries({{"0.15.10", true},
                         {"0.16.0-beta.1", false},
                         {"0.15.11", true},
                         {"zeta", false},
                         {"alpha", true},
                         {"0.15.11+build.2", true},
                         {"0.16.0", false}});
  sort_fabric_entries(fabric);
  EXPECT_EQ(stable_marked(fabric),
            (Texts{"0.16.0?", "0.16.0-beta.1?", "0.15.11+build.2", "0.15.11", "0.15.10", "alpha", "zeta?"}));
  const auto again = fabric;
  sort_fabric_entries(fabric);
  EXPECT_EQ(stable_marked(fabric), stable_marked(again));

  auto quilt =
      sort_quilt_entries(entries({{"0.26.3", false}, {"0.26.4-beta.5", true}, {"b", true}, {"c", true}}));
  EXPECT_EQ(stable_marked(quilt), (Texts{"0.26.4-beta.5?", "0.26.3", "c?", "b?"}));
}

TEST(LoaderOrders, LoaderVersionTextsAndGameVersions) {
  Texts loaders{"14.23.5.2860", "21.1.1-beta",    "21.1.3-beta", "14.23.5.999",
                "21.1.77",      "47.1.0-beta.01", "47.1.0",      "21.1.3"};
  sort_loader_version_texts(loaders);
  EXPECT_EQ(loaders, (Texts{"47.1.0-beta.01", "47.1.0", "21.1.77", "21.1.3", "21.1.3-beta", "21.1.1-beta",
                            "14.23.5.999", "14.23.5.2860"}));

  Texts games{"1.7.10_pre4", "1.21", "1.7.10", "1.21.1", "1.20.1", "snapshot", "1.12.2"};
  sort_game_versions_desc(games);
  EXPECT_EQ(games, (Texts{"1.21.1", "1.21", "1.20.1", "1.12.2", "1.7.10", "1.7.10_pre4", "snapshot"}));
}

TEST(MavenCoordinates, RepositoryPaths) {
  base::log::Capture capture;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"net.fabricmc:fabric-loader:0.15.7", "net/fabricmc/fabric-loader/0.15.7/fabric-loader-0.15.7.jar"},
      {"org.lwjgl:lwjgl:3.3.1:natives-windows", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
      {"g:a:1:c:ignored", "g/a/1/a-1-c.jar"},
      {"g:a:1@zip", "g/a/1/a-1.zip"},
      {"g:a@b:1@zip", "g/a@b/1/a@b-1.zip"},
      {"g:a:", "g/a//a-.jar"},
      {"g:a", {}},
      {"..:a:1", {}},
      {"g:..:1", {}},
      {"g:a:..", {}},
      {"g:a:1:../../x", {}},
      {"g:a:1@/../../x", {}},
  };
  for (const auto& [coordinate, path] : cases)
    EXPECT_EQ(maven_coordinate_to_path(coordinate), path) << coordinate;
  const auto warnings = capture.lines("corvane_game::loaders");
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_EQ(warnings[0].message, "Unsafe Maven coordinate rejected (possible traversal): ..:a:1");
}

TEST(MavenRepositories, WhoServesWhatAndTheMirror) {
  const MavenRepositories repos{.fabric = "https://fabric.test",
                                .quilt = "https://quilt.test/repository/release",
                                .forge = "https://forge.test",
                                .forge_files = "https://files.forge.test/maven",
                                .neoforge = "https://neo.test/releases",
                                .central = "https://central.test/maven2",
                                .central_alt = "",
                                .game_libraries = "https://libs.test",
                                .mirror = "https://mirror.test/maven"};
  const struct {
    std::string base;
    std::string path;
    bool served;
  } cases[] = {
      {"https://fabric.test", "net/fabricmc/x.jar", true},
      {"https://fabric.test", "org/ow2/asm.jar", false},
      {"https://quilt.test/repository/release", "org/quiltmc/x.jar", true},
      {"https://forge.test", "cpw/mods/x.jar", true},
      {"https://forge.test", "net/neoforged/x.jar", false},
      {"https://neo.test/releases", "net/neoforged/x.jar", true},
      {"https://neo.test/releases", "net/minecraftforge/x.jar", false},
      {"https://central.test/maven2", "net/neoforged/x.jar", true},
      {"https://mirror.test/maven", "anything.jar", true},
      {"https://libs.test", "net/neoforged/x.jar", true},
      {"https://elsewhere.test", "x.jar", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(repository_serves_path(repos, c.base, c.path), c.served) << c.base << c.path;

  EXPECT_EQ(mirror_url_for(repos, "https://fabric.test/net/fabricmc/x/1/x-1.jar"),
            "https://mirror.test/maven/net/fabricmc/x/1/x-1.jar");
  EXPECT_EQ(mirror_url_for(repos, "https://files.forge.test/maven/net/minecraftforge/f.jar"),
            "https://mirror.test/maven/net/minecraftforge/f.jar");
  EXPECT_EQ(mirror_url_for(repos, "https://elsewhere.test/x.jar"), std::nullopt);
  MavenRepositories no_mirror = repos;
  no_mirror.mirror.clear();
  EXPECT_EQ(mirror_url_for(no_mirror, "https://fabric.test/x.jar"), std::nullopt);
}

TEST(LoaderRecords, DecodingRules) {
  auto list = FabricLoaderResponse::list_from_json_slice(
      bytes(R"([{"loader":{"version":"0.15.7","build":7},"intermediary":{"version":"1.20.1"}},
                {"loader":["+",null,null,"0.15.6"]}])"));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].loader.build, 7u);
  EXPECT_FALSE((*list)[1].loader.stable);
  EXPECT_EQ((*list)[1].loader.separator, "+");

  const std::pair<std::string, std::string> refused[] = {
      {R"([{"other":1}])", "missing field `loader` at line 1 column 12"},
      {R"([{"loader":{"version":"1","version":"2"}}])", "duplicate field `version` at line 1 column 35"},
      {R"([{"loader":{"version":null}}])", "invalid type: null, expected a string at line 1 column 26"},
      {R"([{"loader":{"version":"1","build":-1}}])",
       "invalid value: integer `-1`, expected u32 at line 1 column 36"},
      {R"([{"loader":["+",null]}])",
       "invalid length 2, expected struct FabricLoader with 5 elements at line 1 column 21"},
  };
  for (const auto& [text, error] : refused) {
    auto read = FabricLoaderResponse::list_from_json_slice(bytes(text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), error) << text;
  }

  EXPECT_EQ(NeoForgeApiResponse::from_json_slice(bytes(R"({"versions":[]})")).error(),
            "missing field `isSnapshot` at line 1 column 15");
  auto profile = ForgeInstallProfile::from_json_slice(bytes("{}"));
  ASSERT_TRUE(profile);
  EXPECT_FALSE(profile->spec);
  EXPECT_TRUE(profile->libraries.empty());
  auto installer = ForgeInstallProfile::from_json_slice(bytes(
      R"({"spec":1,"libraries":[{"name":"a:b:1"},{"name":"c:d:2","downloads":{}},
          {"name":"e:f:3","downloads":{"artifact":{"path":"p","url":"","size":5000000000}}}]})"));
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_FALSE(installer->libraries[0].downloads);
  EXPECT_FALSE(installer->libraries[1].downloads->artifact);
  EXPECT_EQ(installer->libraries[2].downloads->artifact->size, 5000000000u);
  EXPECT_FALSE(installer->libraries[2].downloads->artifact->sha1);

  EXPECT_EQ(base::codec::from_json<std::vector<FabricLibrary>>(R"([{"name":"a:b:1"}])").error(),
            "missing field `url` at line 1 column 17");
  EXPECT_EQ(base::codec::from_json<std::vector<FabricLibrary>>("[]")->size(), 0u);
}

TEST(LoaderCache, EntriesAreServedForLessThanFiveMinutes) {
  detail::TimedCache<Texts> cache;
  const auto stored = detail::LoaderClock::now();
  EXPECT_FALSE(cache.fresh("k", stored));
  cache.store("k", {"a"}, stored);
  EXPECT_EQ(cache.fresh("k", stored + std::chrono::milliseconds(299'999)), Texts{"a"});
  EXPECT_FALSE(cache.fresh("k", stored + std::chrono::seconds(300)));
  cache.store("k", {"b"}, stored + std::chrono::seconds(300));
  EXPECT_EQ(cache.fresh("k", stored + std::chrono::seconds(301)), Texts{"b"});
}

}  // namespace
}  // namespace corvane::game
