// SPDX-License-Identifier: MIT
// The instance host publishes what this user plays to peers.
#include <gtest/gtest.h>

#include "corvane/instances/record.hpp"
#include "corvane/p2p/activity.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {
namespace {

using p2p::current_activity;
using p2p::PeerActivity;

TEST(NowPlaying, TheHostPublishesTheInstanceAndTakesItBack) {
  AppGameSession host;
  instances::Instance instance;
  instance.id = "now-playing-1";
  instance.name = "Sky Factory";
  instance.version = "1.20.1";
  instance.loader = instances::LoaderType::NeoForge;
  instance.game_args = "--fullscreen --server play.example.org --port 25570";
  host.set_now_playing(instance);
  EXPECT_EQ(current_activity(),
            (PeerActivity{"Sky Factory", "1.20.1", "neoforge", "play.example.org:25570"}));

  instances::Instance vanilla;
  vanilla.id = "now-playing-2";
  vanilla.name = "Plain";
  vanilla.version = "1.21";
  host.set_now_playing(vanilla);
  EXPECT_EQ(current_activity(), (PeerActivity{"Plain", "1.21", "vanilla", std::nullopt}));

  host.clear_now_playing("now-playing-2");
  EXPECT_EQ(current_activity()->modpack_name, "Sky Factory");
  host.clear_now_playing("now-playing-1");
  EXPECT_EQ(current_activity(), std::nullopt);
}

}  // namespace
}  // namespace corvane::app
