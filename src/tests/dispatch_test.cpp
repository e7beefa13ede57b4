// SPDX-License-Identifier: MIT
#include "dispatch/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane::app {
namespace {

TEST(CommandTable, EveryNameReachesItsOwnHandler) {
  std::set<base::command::Handler> handlers;
  for (const CommandRow* row : program_commands().rows()) {
    EXPECT_EQ(find_command(row->name), row) << row->name;
    EXPECT_EQ(row->name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos)
        << row->name;
    EXPECT_TRUE(handlers.insert(row->handler).second) << row->name << " shares a handler";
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

std::string nothing() { return {}; }

TEST(CommandTable, JoiningRefusesADuplicateOrAnUnreachableName) {
  using base::command::row;
  static constexpr std::array first = {row<&nothing>("shared_name", Mode::Inline)};
  static constexpr std::array second = {row<&nothing>("other_name", Mode::Task),
                                        row<&nothing>("shared_name", Mode::Task)};
  static constexpr std::array too_short = {row<&nothing>("short", Mode::Inline)};
  const std::array<std::span<const CommandRow>, 2> clash{first, second};
  EXPECT_EQ(CommandIndex::join(clash).error(), "command table faults: shared_name (twice)");
  const std::array<std::span<const CommandRow>, 1> unreachable{too_short};
  EXPECT_EQ(CommandIndex::join(unreachable).error(), "command table faults: short (length)");
  const std::array<std::span<const CommandRow>, 1> fine{std::span<const CommandRow>(second.data(), 1)};
  auto joined = CommandIndex::join(fine);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->find("other_name"), &second[0]);
}

TEST(CommandTable, CallsBeforeTheStartIsDoneWaitForIt) {
  using base::command::row;
  static constexpr std::array rows = {row<&nothing>("early_call", Mode::Inline)};
  const std::array<std::span<const CommandRow>, 1> tables{rows};
  const auto index = CommandIndex::join(tables).value();
  StartGate gate(index);
  std::vector<std::string> answers;
  auto call = [&](std::string name) {
    auto channel = std::make_shared<base::command::AnswerChannel>(
        [&answers, name](Answer answer) { answers.push_back(name + " " + answer.json); });
    return gate.dispatch(CommandCall{name, nlohmann::json::object(), "main", channel});
  };
  EXPECT_TRUE(call("early_call"));
  EXPECT_FALSE(call("no_such_call"));  // unknown names are refused without waiting
  EXPECT_TRUE(answers.empty());
  gate.open();
  EXPECT_EQ(answers, (std::vector<std::string>{"early_call \"\""}));
  EXPECT_TRUE(call("early_call"));
  EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace corvane::app
