// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "corvane/game/loader_version_texts.hpp"

namespace corvane::game {
namespace {

TEST(ForgeJarName, GameAndLoaderVersionsAsWholeTokens) {
  struct Case {
    std::string_view name;
    std::string_view game;
    std::optional<std::string_view> loader;
    bool expected;
  };
  const std::vector<Case> cases{
      {"forge-1.20.1-47.2.0.jar", "1.20.1", std::nullopt, true},
      {"forge-1.20.1-47.2.0.jar", "1.20.1", "47.2.0", true},
      {"forge-1.20.1-47.2.0.jar", "1.20.1", "1.20.1-47.2.0", true},
      {"forge-1.20.1-47.2.0.jar", "1.20.1", "47.2", false},
      {"forge-1.20.1-47.2.0.jar", "1.20.1", "47.1.0", false},
      {"1.20.1-forge-47.2.0", "1.20.1", "47.2.0", true},
      {"1.20.1-forge-47.2.0", "1.20.1", "  ", true},
      {"forge-1.20.10-x.jar", "1.20.1", std::nullopt, false},
      {"1.20.1-forge-47.2.0", "1.20", std::nullopt, false},
      {"neoforge-21.1.77.jar", "21.1.77", std::nullopt, false},
      {"1.20.1-neoforge-47.1.3", "1.20.1", std::nullopt, false},
      {"Forge-1.20.1.jar", "1.20.1", std::nullopt, false},
      {"1.7.10-Forge10.13.4.1614-1.7.10", "1.7.10", std::nullopt, false},
      {"1.7.10-forge10.13.4.1614-1.7.10", "1.7.10", "10.13.4.1614", true},
      {"fabric-1.20.1.jar", "1.20.1", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_forge_jar_for_version(c.name, c.game, c.loader), c.expected)
        << c.name << " / " << c.game << " / " << c.loader.value_or("none");
  }
}

}  // namespace
}  // namespace corvane::game
