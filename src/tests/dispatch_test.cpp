// SPDX-License-Identifier: MIT
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane::app {
namespace {

TEST(CommandTable, EveryNameReachesItsOwnHandler) {
  std::set<Handler> handlers;
  for (const auto& entry : command_table()) {
    EXPECT_EQ(find_command(entry.name), &entry) << entry.name;
    EXPECT_GE(entry.name.size(), kMinCommandName) << entry.name;
    EXPECT_LE(entry.name.size(), kMaxCommandName) << entry.name;
    EXPECT_EQ(entry.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos)
        << entry.name;
    EXPECT_TRUE(handlers.insert(entry.handler).second) << entry.name << " shares a handler";
  }
}

TEST(CommandTable, NamesMatchExactly) {
  ASSERT_NE(find_command("get_supported_games"), nullptr);
  for (std::string_view near :
       {"Get_supported_games", "get_supported_games ", " get_supported_games", "GET_SUPPORTED_GAMES",
        "get_supported_game", "get_supported_gamesx", "", "get_s"}) {
    EXPECT_EQ(find_command(near), nullptr) << "'" << near << "'";
  }
  EXPECT_EQ(find_command(std::string(200, 'a')), nullptr);
}

}  // namespace
}  // namespace corvane::app
