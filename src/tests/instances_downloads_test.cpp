// SPDX-License-Identifier: MIT
// The application's downloads for the libraries take the mirror table and
// the limits from the settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/base/endpoints.hpp"
#include "corvane/settings/store.hpp"
#include "data_folder_fixture.hpp"
#include "handle/events.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {
namespace {

using AppDownloadsTest = testing::DataFolderTest;

TEST_F(AppDownloadsTest, DownloadsUseTheMirrorTableOfTheSettings) {
  testing::exec_sql("DELETE FROM settings;");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kMirrorBmclapi, "https://mirror.test"));
  ASSERT_TRUE(settings::set_setting(base::endpoints::kGameData, "https://data.test"));
  ASSERT_TRUE(
      settings::set_setting("disabled_download_mirrors", R"([["Mojang", "BMCLAPI (China) — Assets"]])"));
  ASSERT_TRUE(settings::set_setting("bandwidth_limit", "250000"));
  auto downloads = AppDownloads(app_event_sink()).download_manager();
  ASSERT_TRUE(downloads);
  EXPECT_EQ(downloads->config().bandwidth_limit, 250000u);
  const auto mirrors = downloads->mirrors().mirrors_of(download::ResourceType::Mojang);
  auto named = [&](std::string_view name) {
    return std::find_if(mirrors.begin(), mirrors.end(), [&](const auto& m) { return m.name == name; });
  };
  ASSERT_NE(named("BMCLAPI (China) — Assets"), mirrors.end());
  EXPECT_EQ(named("BMCLAPI (China) — Assets")->base_url, "https://mirror.test/assets");
  EXPECT_FALSE(named("BMCLAPI (China) — Assets")->enabled);
  EXPECT_EQ(named("Mojang (Original)")->base_url, "https://data.test");
  EXPECT_TRUE(named("BMCLAPI (China) — Libraries")->enabled);
  testing::exec_sql("DELETE FROM settings;");
}

}  // namespace
}  // namespace corvane::app
