// SPDX-License-Identifier: MIT
// RCON against a small RCON server on 127.0.0.1: the packets, the exchange
// and its time limit, the auto-connect from server.properties, and the
// console's commands over RCON.
#include "corvane/server/rcon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/server/console.hpp"
#include "corvane/server/events.hpp"
#include "corvane/server/metrics.hpp"
#include "corvane/testing/data_folder_test.hpp"
#include "rcon_fixture.hpp"
#include "server_events.hpp"

namespace corvane::server {
namespace {

using testing::EventLog;
using testing::RconFixture;
using Answer = RconFixture::Answer;

std::string rcon_failure(const RconResult& result) {
  return result ? "(no failure)" : format_game_server_error(result.error());
}

TEST(RconPackets, AreLaidOutLittleEndianWithTwoZeroBytes) {
  EXPECT_EQ(encode_rcon_packet(7, 2, "list"), std::string("\x0e\0\0\0\x07\0\0\0\x02\0\0\0list\0\0", 18));
  EXPECT_EQ(encode_rcon_packet(-1, 100, ""), std::string("\x0a\0\0\0\xff\xff\xff\xff\x64\0\0\0\0\0", 14));
}

class RconExchange : public ::testing::Test {
 protected:
  RconFixture server{"secret"};
  std::shared_ptr<RconClient> connect(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto client = RconClient::connect("127.0.0.1", server.port(), "secret", limit);
    EXPECT_TRUE(client.has_value()) << (client ? "" : format_game_server_error(client.error()));
    return client ? *client : nullptr;
  }
  // Answers the next command with these bytes after the packet header.
  void answer_raw(std::string bytes, bool close = true) {
    server.on_command([bytes, close](const std::string&, std::int32_t, std::int32_t) {
      return Answer{bytes, close};
    });
  }
  static std::string with_length(std::int32_t length, std::string rest) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &length, 4);
    return out + rest;
  }
};

TEST_F(RconExchange, RepliesAreJoinedFromThePacketsOfTheCommand) {
  auto client = connect();
  ASSERT_TRUE(client);
  server.on_command([](const std::string&, std::int32_t c, std::int32_t e) {
    return Answer{encode_rcon_packet(c, 0, "There are ") + encode_rcon_packet(c + 1000, 0, "late") +
                  encode_rcon_packet(c, 0, "2 of a max") + encode_rcon_packet(c, 0, " \xff") +
                  encode_rcon_packet(e, 0, "ignored")};
  });
  EXPECT_EQ(rcon_send_command(*client, "list"), RconResult("There are 2 of a max \xEF\xBF\xBD"));
  server.on_command(
      [](const std::string&, std::int32_t, std::int32_t e) { return Answer{encode_rcon_packet(e, 0, "")}; });
  EXPECT_EQ(rcon_send_command(*client, "save-all"), RconResult(""));
  // Authentication took id 1; each command takes two more.
  EXPECT_EQ(server.request_ids(), (std::vector<std::int32_t>{1, 1, 2, 3, 4}));
  EXPECT_EQ(server.commands(), (std::vector<std::string>{"list", "save-all"}));
}

TEST_F(RconExchange, PacketsOfImpossibleShapeAreRefused) {
  struct Case {
    std::string bytes;
    const char* failure;
  };
  const std::string first_command_id("\x01\0\0\0", 4);
  const std::string type("\0\0\0\0", 4);
  const Case cases[] = {
      {with_length(9, std::string(9, '\0')), "RCON packet of an impossible length"},
      {with_length(12'299, ""), "RCON packet of an impossible length"},
      {with_length(-5, ""), "RCON packet of an impossible length"},
      {with_length(12, first_command_id + type + "abcd"), "Failed to parse response packet"},
      {std::string("\x0e\0", 2), "Failed to read response length: early eof"},
      {with_length(20, first_command_id + type), "Failed to read response body: early eof"},
  };
  auto client = connect();
  ASSERT_TRUE(client);
  for (const auto& c : cases) {
    answer_raw(c.bytes);
    EXPECT_EQ(rcon_failure(rcon_send_command(*client, "x")),
              std::string("RCON connection failed: ") + c.failure);
  }
  // Every failure closed the stream; each later command opened a new one.
  EXPECT_EQ(server.connections(), static_cast<int>(std::size(cases)));

  // A length of 10 is a packet with an empty body.
  server.on_command([](const std::string&, std::int32_t c, std::int32_t e) {
    return Answer{encode_rcon_packet(c, 0, "") + encode_rcon_packet(e, 0, "")};
  });
  EXPECT_EQ(rcon_send_command(*client, "x"), RconResult(""));
}

TEST_F(RconExchange, BodiesUpToTheLimitAreRead) {
  auto client = connect();
  ASSERT_TRUE(client);
  server.on_command([](const std::string&, std::int32_t c, std::int32_t e) {
    return Answer{encode_rcon_packet(c, 0, std::string(12'288, 'a')) + encode_rcon_packet(e, 0, "")};
  });
  EXPECT_EQ(rcon_send_command(*client, "big").value_or("").size(), 12'288U);

  // 1 MiB exactly is a reply; one byte more is not.
  for (std::size_t total : {kMaxRconReply, kMaxRconReply + 1}) {
    server.on_command([total](const std::string&, std::int32_t c, std::int32_t e) {
      std::string bytes;
      for (std::size_t left = total; left > 0;) {
        const std::size_t part = std::min<std::size_t>(left, kMaxRconBody);
        bytes += encode_rcon_packet(c, 0, std::string(part, 'b'));
        left -= part;
      }
      return Answer{bytes + encode_rcon_packet(e, 0, "")};
    });
    auto reply = rcon_send_command(*client, "huge");
    if (total == kMaxRconReply) {
      EXPECT_EQ(reply.value_or("").size(), kMaxRconReply);
    } else {
      EXPECT_EQ(rcon_failure(reply), "RCON connection failed: RCON reply too large");
    }
  }
}

TEST_F(RconExchange, AuthenticationSkipsOtherPacketsAndFailsOnIdMinusOne) {
  server.before_auth_answer(encode_rcon_packet(1, 0, ""));
  EXPECT_TRUE(connect());
  auto refused = RconClient::connect("127.0.0.1", server.port(), "wrong");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(format_game_server_error(refused.error()), "RCON connection failed: Authentication failed");
}

TEST_F(RconExchange, ASilentServerRunsIntoTheTimeLimitAndTheNextCommandReconnects) {
  auto client = connect(std::chrono::seconds(1));
  ASSERT_TRUE(client);
  answer_raw("", false);
  EXPECT_EQ(rcon_failure(rcon_send_command(*client, "list")),
            "RCON connection failed: Сервер не ответил за 1 с");
  server.on_command([](const std::string& command, std::int32_t c, std::int32_t e) {
    return RconFixture::reply("ok " + command, c, e);
  });
  EXPECT_EQ(rcon_send_command(*client, "list"), RconResult("ok list"));
  EXPECT_EQ(server.connections(), 2);
}

TEST(RconConnect, ARefusedConnectionNamesTheAddress) {
  std::uint16_t port = 0;
  {
    RconFixture gone("x");
    port = gone.port();
  }
  auto client = RconClient::connect("127.0.0.1", port, "x");
  ASSERT_FALSE(client.has_value());
  EXPECT_TRUE(
      format_game_server_error(client.error())
          .starts_with(fmt::format("RCON connection failed: Failed to connect to 127.0.0.1:{}: ", port)))
      << format_game_server_error(client.error());
}

TEST(RconTexts, FreeTextsLoseControlCharactersAndStopAt256) {
  EXPECT_EQ(sanitize_rcon_text("hello\nworld\x7f\xC2\x85!"), "helloworld!");
  EXPECT_EQ(sanitize_rcon_text("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), "Привет");
  const std::string long_text(300, 'x');
  EXPECT_EQ(sanitize_rcon_text(long_text), std::string(256, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 300; ++i) cyrillic += "ж";
  EXPECT_EQ(sanitize_rcon_text(cyrillic).size(), 512U);
  EXPECT_EQ(strip_color_codes("\xC2\xA7"
                              "aGreen\xC2\xA7r text\xC2\xA7"),
            "Green text");
}

TEST(RconTexts, TpsRepliesOfTheKnownServers) {
  struct Case {
    const char* reply;
    std::optional<double> tps;
  };
  const Case cases[] = {
      {"\xC2\xA7"
       "6TPS from last 1m, 5m, 15m: \xC2\xA7"
       "a19.5, 20.0, 20.0",
       19.5},
      {"TPS from last 1m 19.5", std::nullopt},
      {"Dim 0 (minecraft:overworld): Mean tick time: 2.1 ms. Mean TPS: 20.000\n"
       "Overall: Mean tick time: 3.0 ms. Mean TPS: 18.5",
       18.5},
      {"Dim minecraft:overworld: Mean TPS: 19.25", 19.25},
      {"  overall : 17.5 TPS", 17.5},
      {"Overall: 1.2.3 TPS", std::nullopt},
      {"Overall: 25 TPS", std::nullopt},
      {"Unknown or incomplete command, see below for error", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tps_reply(c.reply), c.tps) << c.reply;
  EXPECT_EQ(first_number_in("abc 12.5x3"), 12.5);
  EXPECT_EQ(first_number_in("no digits . here"), std::nullopt);
}

// Servers in the data folder whose server.properties points at a fixture.
class RconServers : public ::corvane::testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    set_rcon_connect_timings({std::chrono::milliseconds(0), 5, std::chrono::milliseconds(10), 3,
                              std::chrono::milliseconds(10), std::chrono::seconds(1)});
  }
  void TearDown() override {
    set_rcon_connect_timings({});
    init(nullptr);
  }
  static void write_properties(const std::string& id, const std::string& text) {
    ::corvane::testing::write_file(base::instances_dir() / id / "server.properties", text);
  }
  void connect(const std::string& id) {
    write_properties(id,
                     fmt::format("enable-rcon=true\nrcon.port={}\nrcon.password=secret\n", server.port()));
    ASSERT_TRUE(rcon_auto_connect(id));
  }
  RconFixture server{"secret"};
};

TEST_F(RconServers, AutoConnectFollowsServerProperties) {
  struct Case {
    std::string properties;
    bool connected;
    std::string logged;
  };
  const std::string port = std::to_string(server.port());
  const std::vector<Case> cases = {
      {"", false, "RCON not enabled for s"},
      {"enable-rcon=TRUE\nrcon.password=secret\n", false, "RCON not enabled for s"},
      {"enable-rcon=true\nrcon.password=\n", false, "RCON enabled but no password set for s"},
      {"enable-rcon=true\nrcon.port=" + port + "\nrcon.password=nope\n", false,
       "RCON auto-connect failed for s after 3 attempts: RCON connection failed: Authentication failed"},
      {"# comment\n  enable-rcon = true \r\nrcon.port=" + port + "\nrcon.password=secret\n", true,
       "RCON auto-connected for s after 1 attempt(s)"},
  };
  for (const auto& c : cases) {
    base::log::Capture capture;
    if (!c.properties.empty()) write_properties("s", c.properties);
    EXPECT_EQ(rcon_auto_connect("s"), c.connected) << c.properties;
    EXPECT_EQ(is_rcon_connected("s"), c.connected);
    EXPECT_TRUE(capture.any_contains(c.logged)) << c.properties;
  }
  EXPECT_EQ(get_rcon_config("s"), (RconConfig{true, server.port(), "secret"}));
  EXPECT_EQ(get_rcon_config("no-file"), (RconConfig{false, 25575, ""}));
  write_properties("odd-port", "rcon.port=+65537\n");
  EXPECT_EQ(get_rcon_config("odd-port").port, 1);
  EXPECT_EQ(get_rcon_config("../outside"), (RconConfig{false, 25575, ""}));

  base::log::Capture capture;
  rcon_auto_disconnect("s");
  EXPECT_FALSE(is_rcon_connected("s"));
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "RCON auto-disconnected for s"));
}

TEST_F(RconServers, AReadyLineConnectsAndAStoppingLineDisconnects) {
  auto events = std::make_shared<EventLog>();
  init(events);
  write_properties("ready",
                   fmt::format("enable-rcon=true\nrcon.port={}\nrcon.password=secret\n", server.port()));
  handle_server_output("ready", "[12:00:00] [Server thread/INFO]: Done (4.2s)! For help, type \"help\"");
  EXPECT_EQ(events->wait_for("server-rcon:ready"), (nlohmann::json{{"connected", true}}));
  EXPECT_TRUE(is_rcon_connected("ready"));
  handle_server_output("ready", "[12:00:01] [Server thread/INFO]: Stopping server");
  EXPECT_FALSE(is_rcon_connected("ready"));
  unregister_console("ready");
}

TEST_F(RconServers, CommandsGoOverRconAndAreEchoedIntoTheConsole) {
  connect("rc");
  const CommandResult sent = send_command("rc", "list");
  EXPECT_EQ(sent, (CommandResult{true, "rcon", "echo list", std::nullopt}));
  EXPECT_EQ(send_command("rc", "list").method, "rcon");
  server.on_command(
      [](const std::string&, std::int32_t c, std::int32_t e) { return RconFixture::reply("", c, e); });
  EXPECT_EQ(send_command("rc", "save-all"), (CommandResult{true, "rcon", "", std::nullopt}));

  std::vector<std::string> lines;
  for (const auto& line : get_server_logs("rc", std::nullopt, std::nullopt)) lines.push_back(line.line);
  EXPECT_EQ(lines, (std::vector<std::string>{"[RCON] > list", "[RCON] echo list", "[RCON] > list",
                                             "[RCON] echo list"}));
  EXPECT_EQ(get_command_history("rc"), (std::vector<std::string>{"save-all", "list"}));

  // The sender learns the way and the outcome, not the reply.
  EXPECT_EQ(outcome_of(send_command("rc", "list")), (CommandOutcome{"rcon", std::nullopt, true}));
  rcon_auto_disconnect("rc");
  unregister_console("rc");
}

TEST_F(RconServers, AFailingRconFallsBackToTheStandardInput) {
  connect("fb");
  server.on_command([](const std::string&, std::int32_t, std::int32_t) { return Answer{"", true}; });
  base::log::Capture capture;
  EXPECT_EQ(send_command("fb", "stop"),
            (CommandResult{false, "stdin", std::nullopt, "Server not running: fb"}));
  EXPECT_TRUE(
      capture.contains(base::log::Level::Warn,
                       "RCON command failed, falling back to stdin: RCON connection failed: Failed to read "
                       "response length: early eof"));
  // The entry stays; only the stream went.
  EXPECT_TRUE(is_rcon_connected("fb"));
  EXPECT_TRUE(get_command_history("fb").empty());
  rcon_auto_disconnect("fb");
  unregister_console("fb");
}

TEST_F(RconServers, BroadcastsAndQueriesNeedAConnection) {
  EXPECT_EQ(server_say("nobody", "hi"), (std::expected<std::string, std::string>(std::unexpected(
                                            "RCON not connected. Enable RCON in server settings."))));
  EXPECT_EQ(rcon_get_tps_command("nobody"),
            (std::expected<std::optional<double>, std::string>(std::unexpected("RCON not connected"))));
  EXPECT_EQ(rcon_list_players_command("nobody"),
            (std::expected<std::vector<std::string>, std::string>(std::unexpected("RCON not connected"))));

  connect("q");
  EXPECT_EQ(server_say("q", "hello\nworld"),
            (std::expected<std::string, std::string>("echo say helloworld")));
  EXPECT_EQ(get_server_logs("q", std::nullopt, std::nullopt).back().line, "[Server] hello\nworld");

  server.on_command([](const std::string& command, std::int32_t c, std::int32_t e) {
    return RconFixture::reply(command == "list" ? "There are 2 of a max of 20 players online: Alex, Steve"
                                                : "Unknown or incomplete command",
                              c, e);
  });
  EXPECT_EQ(
      rcon_list_players_command("q"),
      (std::expected<std::vector<std::string>, std::string>(std::vector<std::string>{"Alex", "Steve"})));
  const std::size_t before = server.commands().size();
  EXPECT_EQ(rcon_get_tps_command("q"), (std::expected<std::optional<double>, std::string>(std::nullopt)));
  const auto commands = server.commands();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
            (std::vector<std::string>{"neoforge tps", "forge tps", "spark tps", "tps"}));
  rcon_auto_disconnect("q");
  unregister_console("q");
}

TEST_F(RconServers, MetricsSamplesCarryThePlayersOnline) {
  connect("mp");
  server.on_command([](const std::string&, std::int32_t c, std::int32_t e) {
    return RconFixture::reply("There are 2 of a max of 20 players online: Alex, Steve", c, e);
  });
  EXPECT_EQ(collect_server_metrics("mp").players, (PlayerListReply{2, 20, {"Alex", "Steve"}}));
  server.on_command([](const std::string&, std::int32_t, std::int32_t) { return Answer{"", true}; });
  EXPECT_EQ(collect_server_metrics("mp").players, std::nullopt);
  EXPECT_EQ(server.commands(), (std::vector<std::string>{"list", "list"}));
  stop_metrics_collection("mp");
  rcon_auto_disconnect("mp");
}

}  // namespace
}  // namespace corvane::server
