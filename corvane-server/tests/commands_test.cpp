// SPDX-License-Identifier: MIT
// The server console, RCON and metrics commands as the page reaches them:
// through their rows, which decode the arguments and write the answers.
#include "corvane/server/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/server/console.hpp"
#include "corvane/server/metrics.hpp"

namespace corvane::server {
namespace {

using base::command::Answer;

// Runs the row's handler on this thread, whatever the row's mode.
Answer call(const std::string& name, nlohmann::json args) {
  const auto rows = command_rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
  EXPECT_NE(row, rows.end()) << name;
  if (row == rows.end()) return {};
  Answer answered;
  auto channel = std::make_shared<base::command::AnswerChannel>([&](Answer a) { answered = std::move(a); });
  row->handler(base::command::CommandCall{name, std::move(args), "main", channel});
  EXPECT_TRUE(channel->answered()) << name;
  return answered;
}

TEST(ServerCommands, AnswerTheirRecordsAndPlainErrorTexts) {
  const nlohmann::json id = {{"instanceId", "page-srv"}};
  struct Case {
    const char* name;
    nlohmann::json args;
    bool ok;
    const char* json;
  };
  const Case cases[] = {
      {"get_server_status", id, true,
       R"({"running":false,"instance_id":"page-srv","uptime_seconds":null,"log_count":0,"can_send_commands":false})"},
      {"send_server_command",
       {{"instanceId", "page-srv"}, {"command", "list"}},
       true,
       R"({"success":false,"method":"stdin","response":null,"error":"Server not running: page-srv"})"},
      {"get_command_history", id, true, "[]"},
      {"clear_server_logs", id, true, "null"},
      {"server_say",
       {{"instanceId", "page-srv"}, {"message", "hi"}},
       false,
       R"("RCON not connected. Enable RCON in server settings.")"},
      {"rcon_get_tps", id, false, R"("RCON not connected")"},
      {"rcon_list_players", id, false, R"("RCON not connected")"},
      {"is_rcon_connected", id, true, "false"},
      {"get_server_metrics", id, true, "null"},
      {"get_tps_history", id, true, "[]"},
      {"start_metrics_collection", {{"instanceId", "page-srv"}, {"pid", 1}}, true, "null"},
      {"stop_metrics_collection", id, true, "null"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_EQ(answer.json, c.json) << c.name;
  }

  handle_server_output("page-srv", "[12:00:00] [Server thread/INFO]: Preparing level \"world\"");
  handle_server_output("page-srv", "second");
  const Answer all =
      call("get_server_logs", {{"instanceId", "page-srv"}, {"sinceTimestamp", nullptr}, {"limit", 1}});
  ASSERT_TRUE(all.ok);
  const auto lines = nlohmann::json::parse(all.json);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0]["line"], "second");
  EXPECT_EQ(lines[0]["level"], "unknown");
  EXPECT_FALSE(call("get_server_logs", {{"instanceId", "page-srv"}, {"limit", -1}}).ok);

  const Answer sample = call("collect_server_metrics", id);
  ASSERT_TRUE(sample.ok);
  EXPECT_TRUE(sample.json.starts_with(R"({"timestamp":)")) << sample.json;
  stop_metrics_collection("page-srv");
  unregister_console("page-srv");
}

}  // namespace
}  // namespace corvane::server
