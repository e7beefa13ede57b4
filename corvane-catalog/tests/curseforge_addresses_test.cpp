// SPDX-License-Identifier: MIT
// File-CDN addresses, manifest loader ids, loader names among game versions,
// category names and the query parts the lookups build from their inputs.
#include <gtest/gtest.h>

#include "corvane/base/endpoints.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::catalog::curseforge {
namespace {

using Pair = std::pair<std::string, std::string>;

TEST(CurseForgeAddresses, CdnAddressesSplitTheIdIntoFolders) {
  corvane::testing::process_data_root();
  ASSERT_TRUE(settings::set_setting(base::endpoints::kCurseForgeCdn, "https://files.test/root"));
  EXPECT_EQ(cdn_url(4567890, "Mod Name é.jar"), "https://files.test/root/files/4567/890/Mod Name é.jar");
  EXPECT_EQ(cdn_url(3005, "a.jar"), "https://files.test/root/files/3/5/a.jar");
  EXPECT_EQ(cdn_url(999, "a.jar"), "https://files.test/root/files/0/999/a.jar");
  EXPECT_EQ(cdn_url(0, "a.jar"), "https://files.test/root/files/0/0/a.jar");
  CurseForgeBatchFile file;
  file.id = 12;
  file.file_name = "b.jar";
  EXPECT_EQ(file_download_url(file), "https://files.test/root/files/0/12/b.jar");
  file.download_url = "https://direct.test/b.jar";
  EXPECT_EQ(file_download_url(file), "https://direct.test/b.jar");
}

TEST(CurseForgeAddresses, LoaderIdsAndLoaderNames) {
  const std::vector<std::pair<std::string, std::optional<Pair>>> ids = {
      {"Forge-47.2.0", Pair{"forge", "47.2.0"}},
      {"NEOFORGE-21.1.77", Pair{"neoforge", "21.1.77"}},
      {"fabric-0.15.11-Beta", Pair{"fabric", "0.15.11-Beta"}},
      {"forge-", Pair{"forge", ""}},
      {"quilt-0.26", Pair{"quilt", "0.26"}},
      {"quilt", std::nullopt},
      {"forge", std::nullopt},
      {"liteloader-1.12", std::nullopt},
  };
  for (const auto& [id, expected] : ids) EXPECT_EQ(parse_loader_id(id), expected) << id;

  const auto [loaders, versions] =
      split_loaders_and_versions({"1.20.1", "Forge", "NeoForge", "Client", "forge", "NeoForged", "Java 17"});
  EXPECT_EQ(loaders, (std::vector<std::string>{"Forge", "NeoForge", "forge"}));
  EXPECT_EQ(versions, (std::vector<std::string>{"1.20.1", "Client", "Java 17"}));

  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> types = {{"Forge", 1},
                                                                                  {"fabric", 4},
                                                                                  {"QUILT", 5},
                                                                                  {"NeoForge", 6},
                                                                                  {"vanilla", std::nullopt},
                                                                                  {"", std::nullopt},
                                                                                  {"fabric ", std::nullopt}};
  for (const auto& [name, type] : types) EXPECT_EQ(loader_type(name), type) << name;
  EXPECT_EQ(version_filters("1.20 Pre-release 1", "Fabric"),
            "&gameVersion=1.20%20Pre-release%201&modLoaderType=4");
  EXPECT_EQ(version_filters("", "vanilla"), "&gameVersion=");
  EXPECT_EQ(version_filters(std::nullopt, std::nullopt), "");
  EXPECT_EQ(form_urlencode("mini map+:&=Кр*-._~"), "mini+map%2B%3A%26%3D%D0%9A%D1%80*-._%7E");
}

TEST(CurseForgeAddresses, CategoriesKnownToTheProgramKeepTheModsOrder) {
  CurseForgeMod mod;
  mod.categories = {{423, "x", "x"}, {999, "y", "y"}, {406, "z", "z"}, {423, "x", "x"}};
  EXPECT_EQ(category_names(mod), (std::vector<std::string>{"Library", "Adventure", "Library"}));
  EXPECT_TRUE(category_names(CurseForgeMod{}).empty());
}

}  // namespace
}  // namespace corvane::catalog::curseforge
