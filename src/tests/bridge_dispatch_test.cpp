// SPDX-License-Identifier: MIT
// The dispatcher behind the real bridge, called over HTTP the way the page calls it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>

#include "dispatch/dispatch.hpp"
#include "program_bridge.hpp"

namespace corvane::app {
namespace {

using base::LauncherError;
using base::Result;
using base::command::Param;

std::atomic<int> body_runs{0};

std::string optional_args(std::optional<std::uint32_t> limit, std::optional<std::vector<std::string>> tags) {
  ++body_runs;
  return fmt::format("{}/{}", limit ? std::to_string(*limit) : "none",
                     tags ? fmt::format("{}", tags->size()) : "none");
}
Result<int> cancelled() { return std::unexpected(LauncherError::operation_cancelled()); }
std::expected<int, std::string> text_failure() { return std::unexpected("База недоступна"); }
void no_result() {}
std::string bad_text() { return "\xff"; }
std::string from_task(std::string name) { return "task " + name; }

// Commands that show the handler shapes the program's own table needs.
constexpr std::array kTestCommands = {
    base::command::row<&optional_args, Param<"limit", std::optional<std::uint32_t>>,
                       Param<"tags", std::optional<std::vector<std::string>>>>("optional_args", Mode::Inline),
    base::command::row<&cancelled>("cancelled_command", Mode::Inline),
    base::command::row<&text_failure>("text_failure", Mode::Inline),
    base::command::row<&no_result>("no_result", Mode::Inline),
    base::command::row<&bad_text>("bad_text", Mode::Inline),
    base::command::row<&from_task, Param<"name", std::string>>("from_task", Mode::Task),
};

class DispatchOverBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = platform::shell::Bridge::start({std::nullopt,
                                                   [this](CommandCall call) {
                                                     if (program_commands().find(call.name)) {
                                                       return program_commands().dispatch(std::move(call));
                                                     }
                                                     return test_commands_.dispatch(std::move(call));
                                                   },
                                                   nullptr,
                                                   "",
                                                   {}});
    ASSERT_TRUE(started) << started.error();
    bridge_ = std::move(*started);
  }

  std::pair<int, std::string> call(std::string_view name, std::string body,
                                   std::string type = "application/json") const {
    return testing::post_command(*bridge_, name, body, type);
  }

  const std::array<std::span<const CommandRow>, 1> test_tables_{kTestCommands};
  CommandIndex test_commands_ = CommandIndex::join(test_tables_).value();
  std::unique_ptr<platform::shell::Bridge> bridge_;
};

constexpr std::string_view kFirewall = "get_firewall_explanation";

std::string invalid(std::string_view key, std::string_view command, std::string_view reason) {
  return nlohmann::json(fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason)).dump();
}

TEST_F(DispatchOverBridge, CommandsOfTheProgramAnswer) {
  auto [status, body] = call(kFirewall, R"({"udpPort": 24454, "transferPort": 24455, "extra": true})");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(
      nlohmann::json::parse(body),
      "This will create a Windows Firewall rule for Corvane to allow:\n\u2022 UDP port 24454 (P2P "
      "discovery)\n"
      "\u2022 UDP port 24455 (connections and file transfer, QUIC)\n\nYou will be prompted for administrator "
      "permission.");

  // A command without parameters ignores its arguments, a bytes payload included.
  auto games = call("get_supported_games", "raw bytes", "application/octet-stream");
  EXPECT_EQ(games.first, 200);
  EXPECT_EQ(games.second,
            R"([{"id":"minecraft","name":"Minecraft","icon":"i-hugeicons-cube-01","curseforgeId":432,)"
            R"("hasModrinth":true,"accentColor":"#5D8731"},{"id":"hytale","name":"Hytale","icon":)"
            R"("i-hugeicons-sword-01","curseforgeId":83374,"hasModrinth":false,"accentColor":"#E85D04"}])");

  auto warning = nlohmann::json::parse(call("get_spark_privacy_warning", "{}").second);
  EXPECT_EQ(warning["title"], "Предупреждение о приватности");
  EXPECT_EQ(warning["retention_days"], 30);
}

TEST_F(DispatchOverBridge, BadNamesAndArgumentsAreAnsweredWithTheirTexts) {
  const std::string missing = fmt::format("command {} missing required key udpPort", kFirewall);
  struct Case {
    std::string name;
    std::string body;
    std::string type;
    std::string answer;
  };
  const Case cases[] = {
      {"Get_firewall_explanation", "{}", "application/json",
       R"("Command Get_firewall_explanation not found")"},
      {"get_firewall_explanation%20", "{}", "application/json",
       R"("Command get_firewall_explanation  not found")"},
      {"start_game_now", "{}", "application/json", R"("Command start_game_now not found")"},
      {std::string(kFirewall), "{}", "application/json", invalid("udpPort", kFirewall, missing)},
      {std::string(kFirewall), R"({"udpport": 1, "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, missing)},
      {std::string(kFirewall), "[1, 2]", "application/json", invalid("udpPort", kFirewall, missing)},
      {std::string(kFirewall), R"("udpPort")", "application/json", invalid("udpPort", kFirewall, missing)},
      {std::string(kFirewall), R"({"udpPort": "5", "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, R"(invalid type: string "5", expected u16)")},
      {std::string(kFirewall), R"({"udpPort": 65536, "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, "invalid value: integer `65536`, expected u16")},
      {std::string(kFirewall), R"({"udpPort": -1, "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, "invalid value: integer `-1`, expected u16")},
      {std::string(kFirewall), R"({"udpPort": 1.0, "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, "invalid type: floating point `1.0`, expected u16")},
      {std::string(kFirewall), R"({"udpPort": null, "transferPort": 2})", "application/json",
       invalid("udpPort", kFirewall, "invalid type: null, expected u16")},
      {std::string(kFirewall), R"({"udpPort": 1, "transferPort": true})", "application/json",
       invalid("transferPort", kFirewall, "invalid type: boolean `true`, expected u16")},
      // Only the first bad argument is reported.
      {std::string(kFirewall), R"({"udpPort": [], "transferPort": {}})", "application/json",
       invalid("udpPort", kFirewall, "invalid type: sequence, expected u16")},
      {std::string(kFirewall), "bytes", "application/octet-stream",
       invalid(
           "udpPort", kFirewall,
           fmt::format("command {} expected a value for key udpPort but the IPC call used a bytes payload",
                       kFirewall))},
  };
  for (const auto& c : cases) {
    auto [status, body] = call(c.name, c.body, c.type);
    EXPECT_EQ(status, 400) << c.name << " " << c.body;
    EXPECT_EQ(body, c.answer) << c.name << " " << c.body;
  }
}

TEST_F(DispatchOverBridge, OptionalArgumentsAndAnswerForms) {
  struct Case {
    std::string name;
    std::string body;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"optional_args", "{}", 200, R"("none/none")"},
      {"optional_args", R"({"limit": null, "tags": null})", 200, R"("none/none")"},
      {"optional_args", R"({"limit": 7, "tags": ["a", "b"]})", 200, R"("7/2")"},
      {"optional_args", R"(["limit", 7])", 200, R"("none/none")"},
      {"optional_args", R"({"limit": 4294967296})", 400,
       invalid("limit", "optional_args", "invalid value: integer `4294967296`, expected u32")},
      {"optional_args", R"({"tags": ["a", 1]})", 400,
       invalid("tags", "optional_args", "invalid type: integer `1`, expected a string")},
      {"cancelled_command", "{}", 400,
       R"({"code":"CANCELLED","details":null,"message":"Операция отменена","recovery_hint":null})"},
      {"text_failure", "{}", 400, R"("База недоступна")"},
      {"no_result", "{}", 200, "null"},
      {"from_task", R"({"name": "one"})", 200, R"("task one")"},
      {"from_task", "{}", 400, invalid("name", "from_task", "command from_task missing required key name")},
  };
  for (const auto& c : cases) {
    auto [status, body] = call(c.name, c.body);
    EXPECT_EQ(status, c.status) << c.name << " " << c.body;
    EXPECT_EQ(body, c.answer) << c.name << " " << c.body;
  }
  // A result that is not valid JSON text fails with the writer's error.
  auto [status, body] = call("bad_text", "{}");
  EXPECT_EQ(status, 400);
  EXPECT_NE(nlohmann::json::parse(body).get<std::string>().find("invalid UTF-8"), std::string::npos);
}

TEST_F(DispatchOverBridge, BadArgumentsNeverRunTheBody) {
  body_runs = 0;
  EXPECT_EQ(call("optional_args", R"({"limit": "x"})").first, 400);
  EXPECT_EQ(body_runs, 0);
  EXPECT_EQ(call("optional_args", "{}").first, 200);
  EXPECT_EQ(body_runs, 1);
}

TEST_F(DispatchOverBridge, TaskCallsInFlightTogetherAreEachAnswered) {
  std::vector<std::future<std::pair<int, std::string>>> calls;
  for (int i = 0; i < 8; ++i) {
    calls.push_back(std::async(
        std::launch::async, [this, i] { return call("from_task", fmt::format(R"({{"name": "{}"}})", i)); }));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(calls[i].get(), std::pair(200, fmt::format(R"("task {}")", i)));
}

TEST_F(DispatchOverBridge, WiredCommandsRefuseBadCallsBeforeTouchingState) {
  struct Case {
    std::string name;
    std::string body;
    std::string answer;
  };
  const Case cases[] = {
      {"get_mod_file_path", R"({"instanceId": "a", "fileName": "../x.jar"})",
       R"({"code":"INVALID_CONFIG","details":"Invalid file name: path traversal detected")"},
      {"get_mod_file_path", R"({"instanceId": "a"})",
       invalid("fileName", "get_mod_file_path", "command get_mod_file_path missing required key fileName")},
      {"set_link_opening", R"({"mode": "Browser"})",
       invalid("mode", "set_link_opening",
               "unknown variant `Browser`, expected one of `app`, `ask`, `browser`")},
      {"open_link", R"({"url": "ftp://example.org/file", "inApp": false})", R"({"code":"BAD_LINK",)"},
      {"open_link", R"({"url": "https://example.org"})",
       invalid("inApp", "open_link", "command open_link missing required key inApp")},
      {"save_settings", "{}",
       invalid("settings", "save_settings", "command save_settings missing required key settings")},
      {"store_secret", R"({"key": "ely_by_x"})",
       invalid("value", "store_secret", "command store_secret missing required key value")},
      {"create_error_report", R"({"errorType": "E", "errorMessage": "m", "stackTrace": null})",
       invalid("context", "create_error_report", "command create_error_report missing required key context")},
      {"generate_github_issue_url", R"({"reportId": 5})",
       invalid("reportId", "generate_github_issue_url", "invalid type: integer `5`, expected a string")},
  };
  for (const auto& c : cases) {
    auto [status, body] = call(c.name, c.body);
    EXPECT_EQ(status, 400) << c.name << " " << c.body;
    EXPECT_TRUE(body.starts_with(c.answer)) << c.name << " got " << body;
  }
  auto taken = call("take_launch_requests", "{}");
  EXPECT_EQ(taken, std::make_pair(200, std::string("[]")));
  auto info = nlohmann::json::parse(call("get_system_info_command", "{}").second);
  EXPECT_EQ(info["app_version"], "0.0.23");
  EXPECT_GT(info["cpu_cores"].get<std::uint64_t>(), 0u);
}

}  // namespace
}  // namespace corvane::app
