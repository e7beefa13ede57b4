// SPDX-License-Identifier: MIT
// The disabled-mirror list and the background settings over a real database.
#include "corvane/settings/mirrors.hpp"

#include <gtest/gtest.h>

#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::settings {
namespace {

using download::ResourceType;

class MirrorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    corvane::testing::exec_sql("DELETE FROM settings; DELETE FROM background_configs;");
  }

  static std::string stored_list() { return get_setting("disabled_download_mirrors").value().value_or(""); }

  static std::vector<std::string> disabled_names(ResourceType type) {
    std::vector<std::string> names;
    for (const auto& group : get_mirror_settings()) {
      if (group.resource_type != type) continue;
      for (const auto& mirror : group.mirrors) {
        if (!mirror.enabled) names.push_back(mirror.name);
      }
    }
    return names;
  }
};

TEST_F(MirrorSettingsTest, WithNothingStoredTheFourGroupsShowTheTableAsItIs) {
  ASSERT_TRUE(set_setting("endpoint_mirror_bmclapi", "http://127.0.0.1:9"));
  const auto groups = get_mirror_settings();
  const auto table = download::default_mirror_table(mirror_hosts());
  ASSERT_EQ(groups.size(), 4u);
  const ResourceType order[] = {ResourceType::Mojang, ResourceType::Forge, ResourceType::Java,
                                ResourceType::NeoForge};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(groups[i].resource_type, order[i]);
    const auto expected = table.mirrors_of(order[i]);
    ASSERT_EQ(groups[i].mirrors.size(), expected.size());
    ASSERT_FALSE(expected.empty());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(groups[i].mirrors[k].name, expected[k].name);
      EXPECT_EQ(groups[i].mirrors[k].base_url, expected[k].base_url);
      EXPECT_TRUE(groups[i].mirrors[k].enabled);
    }
  }
  // The mirror hosts follow the endpoint settings.
  EXPECT_EQ(mirror_hosts().bmclapi, "127.0.0.1:9");
  EXPECT_EQ(groups[0].mirrors[5].base_url, "https://127.0.0.1:9/assets");
  // The interface's form: fields in the order it reads them.
  const std::string json = base::codec::to_json(groups);
  EXPECT_TRUE(json.starts_with(R"([{"resource_type":"Mojang","mirrors":[{"base_url":"https://)")) << json;
  EXPECT_NE(json.find(R"j("name":"Mojang (Original)","priority":0,"enabled":true})j"), std::string::npos);
}

TEST_F(MirrorSettingsTest, SwitchingOffAndOnKeepsEachPairOnceInOrder) {
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Java, "TUNA Adoptium Mirror", false));
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Java, "TUNA Adoptium Mirror", false));
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Forge, "any name at all", false));
  EXPECT_EQ(stored_list(), R"([["Java","TUNA Adoptium Mirror"],["Forge","any name at all"]])");
  EXPECT_EQ(disabled_names(ResourceType::Java), std::vector<std::string>{"TUNA Adoptium Mirror"});

  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Java, "TUNA Adoptium Mirror", true));
  EXPECT_EQ(stored_list(), R"([["Forge","any name at all"]])");
  // Switching on a mirror that is not off rewrites the list unchanged; names compare exactly.
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Forge, "ANY NAME AT ALL", true));
  EXPECT_EQ(stored_list(), R"([["Forge","any name at all"]])");
  EXPECT_TRUE(disabled_names(ResourceType::Java).empty());
}

TEST_F(MirrorSettingsTest, RetiredGroupNamesDisableTheirEntriesAndAreRewrittenOnTheNextChange) {
  ASSERT_TRUE(set_setting("disabled_download_mirrors", R"j([["Mojang","BMCLAPI (China)"]])j"));
  EXPECT_EQ(disabled_names(ResourceType::Mojang),
            (std::vector<std::string>{"BMCLAPI (China) — Assets", "BMCLAPI (China) — Version Manifest",
                                      "BMCLAPI (China) — Launcher", "BMCLAPI (China) — Libraries",
                                      "BMCLAPI (China) — Resources"}));
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::Mojang, "BMCLAPI (China) — Launcher", true));
  EXPECT_EQ(stored_list(),
            R"j([["Mojang","BMCLAPI (China) — Assets"],["Mojang","BMCLAPI (China) — Version Manifest"],)j"
            R"j(["Mojang","BMCLAPI (China) — Libraries"],["Mojang","BMCLAPI (China) — Resources"]])j");
}

TEST_F(MirrorSettingsTest, UnreadableStoredListsReadAsEmptyAndAreOverwritten) {
  for (const char* stored : {"not json", R"({"Mojang":"x"})", R"([["Mojang"]])", R"([["Nowhere","x"]])"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(set_setting("disabled_download_mirrors", stored));
    EXPECT_TRUE(load_disabled_mirrors().empty());
    EXPECT_TRUE(disabled_names(ResourceType::Mojang).empty());
  }
  ASSERT_TRUE(set_mirror_enabled_setting(ResourceType::NeoForge, "CreeperHost NeoForge Mirror", false));
  EXPECT_EQ(stored_list(), R"([["NeoForge","CreeperHost NeoForge Mirror"]])");
}

TEST_F(MirrorSettingsTest, BackgroundConfigsAreStoredUnread) {
  EXPECT_EQ(get_background_config("image").value(), "{}");
  for (auto [type, config] : {std::pair{"image", R"({"blur": 4})"}, std::pair{"", "not json at all"}}) {
    ASSERT_TRUE(set_background_config(type, config));
    EXPECT_EQ(get_background_config(type).value(), config);
  }
  ASSERT_TRUE(set_background_config("image", "{}"));
  EXPECT_EQ(get_background_config("image").value(), "{}");
}

TEST(MirrorArguments, ResourceTypesReadByTheirExactNames) {
  EXPECT_EQ(base::codec::decode_arg<ResourceType>(nlohmann::json("NeoForge")), ResourceType::NeoForge);
  EXPECT_EQ(base::codec::decode_arg<ResourceType>(nlohmann::json("neoforge")).error(),
            "unknown variant `neoforge`, expected one of `Mojang`, `Forge`, `Fabric`, `NeoForge`, `Quilt`, "
            "`Java`, `Modrinth`, `CurseForge`, `Direct`");
  EXPECT_EQ(base::codec::decode_arg<ResourceType>(nlohmann::json(3)).error(),
            "invalid type: integer `3`, expected string or map");
}

}  // namespace
}  // namespace corvane::settings
