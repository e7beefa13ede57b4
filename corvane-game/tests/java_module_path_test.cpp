// SPDX-License-Identifier: MIT
#include "corvane/game/java_module_path.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"

namespace corvane::game {
namespace {

TEST(ModulePathTest, DropsTheGamesOwnJarsAndKeepsTheRestInOrder) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:\\mc\\versions\\1.20.1\\1.20.1.jar", false},
      {"/mc/versions/x/y.jar", false},
      {"/libs/net/minecraft/client/1.20.1/client-1.20.1-srg.jar", false},
      {"/libs/client-srg.jar", false},
      {"/libs/client-1.20.1-extra.jar", true},
      {"/libs/MINECRAFT-1.20.JAR", false},
      {"C:\\mc\\Versions\\lib.jar", true},
      {"/libs/client-", true},
      {"/libs/minecraft-", true},
      {"/mc/versions/client-", false},
      {"", true},
      {"/libs/cpw/mods/bootstraplauncher-1.1.2.jar", true},
      {"/libs/cpw/mods/securejarhandler-2.1.10.jar", true},
  };
  std::vector<std::string> entries;
  std::vector<std::string> expected;
  for (const auto& [entry, kept] : cases) {
    entries.push_back(entry);
    if (kept) expected.push_back(entry);
  }
  base::log::Capture capture;
  EXPECT_EQ(filter_module_path(entries), expected);
  EXPECT_TRUE(capture.contains(base::log::Level::Info,
                               "Filtering out Minecraft JAR from module-path: /libs/MINECRAFT-1.20.JAR"));
  EXPECT_TRUE(filter_module_path({}).empty());
}

}  // namespace
}  // namespace corvane::game
