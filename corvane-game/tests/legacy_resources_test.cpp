// SPDX-License-Identifier: MIT
// The game folder's `resources` tree at launch, by the flags of the version's
// asset index.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/game/assets.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

TEST(LegacyResources, FilledWhenTheIndexMarksEitherFlag) {
  testing::reset_data_folder();
  const std::string sound = "grass";
  const std::string hash = testing::sha1_of(sound);
  testing::write_file(base::assets_dir() / "objects" / hash.substr(0, 2) / hash, sound);
  struct Case {
    std::string index;
    nlohmann::json flags;
    bool filled;
  };
  const std::vector<Case> cases{
      {"pre-1.6", {{"map_to_resources", true}}, true},
      {"legacy", {{"virtual", true}}, true},
      {"both", {{"map_to_resources", true}, {"virtual", true}}, true},
      {"modern", nlohmann::json::object(), false},
      {"off", {{"map_to_resources", false}, {"virtual", false}}, false},
  };
  for (const auto& c : cases) {
    nlohmann::json index = c.flags;
    index["objects"] = {{"sound/step/grass1.ogg", {{"hash", hash}, {"size", sound.size()}}}};
    testing::write_file(base::assets_dir() / "indexes" / (c.index + ".json"), index.dump());
    VersionJson version;
    version.assets = c.index;
    testing::TempDir game;
    ASSERT_TRUE(materialize_legacy_resources(version, game.path())) << c.index;
    const std::filesystem::path placed = game / "resources" / "sound" / "step" / "grass1.ogg";
    EXPECT_EQ(std::filesystem::exists(placed), c.filled) << c.index;
    if (c.filled) {
      EXPECT_EQ(testing::read_file(placed), sound);
    }
  }
}

}  // namespace
}  // namespace corvane::game
