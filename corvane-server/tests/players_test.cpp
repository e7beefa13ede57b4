// SPDX-License-Identifier: MIT
// The player lists of server folders in the test data folder: the four list
// files, the commands that change them (through RCON when a fixture server
// is connected), the name and address checks, and the UUID lookup against a
// profile service on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/server/player_commands.hpp"
#include "corvane/server/players_files.hpp"
#include "corvane/server/profiles.hpp"
#include "corvane/server/rcon.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder_test.hpp"
#include "corvane/testing/http_server.hpp"
#include "rcon_fixture.hpp"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;
using base::log::Level;
using ::corvane::testing::read_file;
using ::corvane::testing::write_file;
using testing::RconFixture;

constexpr const char* kInvalidName =
    "RCON connection failed: Invalid player name: must be 1-16 letters/digits/underscore";

template <class T>
std::string failure_of(const ServerResult<T>& result) {
  return result ? "(no failure)" : format_game_server_error(result.error());
}
std::string failure_of(const PlayerCommandResult& result) { return result ? "(no failure)" : result.error(); }

// Server folders of the data folder; an offline-mode server unless a test
// writes another server.properties.
class PlayerLists : public ::corvane::testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    folder = base::instances_dir() / "srv";
    fs::create_directories(folder);
    write_file(folder / "server.properties", "online-mode=false\n");
  }
  std::string file(const char* name) const { return read_file(folder / name); }
  fs::path folder;
};

TEST_F(PlayerLists, MissingFilesAreEmptyListsAndWritesHaveTheServersLayout) {
  EXPECT_EQ(read_whitelist(folder).value().size(), 0U);
  EXPECT_EQ(read_ops(folder).value().size(), 0U);
  EXPECT_EQ(read_banned_players(folder).value().size(), 0U);
  EXPECT_EQ(read_banned_ips(folder).value().size(), 0U);
  EXPECT_EQ(base::codec::to_json(get_player_management("srv")),
            R"({"whitelist":[],"ops":[],"banned_players":[],"banned_ips":[]})");
  EXPECT_EQ(base::codec::to_json(get_player_management("../srv")),
            R"({"whitelist":[],"ops":[],"banned_players":[],"banned_ips":[]})");

  ASSERT_TRUE(write_whitelist(folder, {}));
  EXPECT_EQ(file("whitelist.json"), "[]");
  ASSERT_TRUE(write_whitelist(folder, {{"u1", "Alex"}, {"u2", "Steve"}}));
  EXPECT_EQ(file("whitelist.json"),
            "[\n  {\n    \"uuid\": \"u1\",\n    \"name\": \"Alex\"\n  },\n"
            "  {\n    \"uuid\": \"u2\",\n    \"name\": \"Steve\"\n  }\n]");

  // An operator without the flag reads as false and is written with it.
  write_file(folder / "ops.json", R"([{"uuid":"u","name":"Alex","level":4}])");
  auto ops = read_ops(folder);
  ASSERT_TRUE(ops);
  EXPECT_EQ(*ops, (std::vector<OpEntry>{{"u", "Alex", 4, false}}));
  ASSERT_TRUE(write_ops(folder, *ops));
  EXPECT_EQ(file("ops.json"),
            "[\n  {\n    \"uuid\": \"u\",\n    \"name\": \"Alex\",\n    \"level\": 4,\n"
            "    \"bypassesPlayerLimit\": false\n  }\n]");

  auto missing = write_banned_ips(base::instances_dir() / "no-such-server", {});
  EXPECT_TRUE(failure_of(missing).starts_with("IO error: ")) << failure_of(missing);
}

TEST_F(PlayerLists, KeysOtherProgramsAddSurviveAnEdit) {
  write_file(folder / "banned-players.json",
             R"([{"uuid":"u","name":"Alex","created":"c","source":"s","expires":"forever","reason":"r",)"
             R"("bannedBy":{"id":7},"note":"kept"}])");
  ASSERT_TRUE(player_ban("srv", "Steve", ""));
  const auto tree = nlohmann::ordered_json::parse(file("banned-players.json"));
  ASSERT_EQ(tree.size(), 2U);
  EXPECT_EQ(tree[0].dump(),
            R"({"uuid":"u","name":"Alex","created":"c","source":"s","expires":"forever","reason":"r",)"
            R"("bannedBy":{"id":7},"note":"kept"})");
  // The interface sees the records' own fields only.
  EXPECT_FALSE(base::codec::to_value(get_player_management("srv").banned_players[0]).contains("note"));
}

TEST_F(PlayerLists, DamagedFilesFailAndAreNeverOverwritten) {
  struct Case {
    const char* file;
    std::string content;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"ops.json", R"([{"uuid":"u","name":"A","level":300}])",
       "Configuration error: Failed to parse ops.json: "},
      {"ops.json", R"([{"uuid":"u","name":"A","level":-1}])",
       "Configuration error: Failed to parse ops.json: "},
      {"ops.json", R"([{"uuid":"u","name":"A","level":1.5}])",
       "Configuration error: Failed to parse ops.json: "},
      {"ops.json", R"([{"uuid":"u","name":"A","level":"4"}])",
       "Configuration error: Failed to parse ops.json: "},
      {"ops.json", "", "Configuration error: Failed to parse ops.json: "},
      {"ops.json", "\xEF\xBB\xBF[]", "Configuration error: Failed to parse ops.json: "},
      {"ops.json", R"({"uuid":"u"})", "Configuration error: Failed to parse ops.json: "},
      {"ops.json", "[\xFF]", "IO error: "},
      {"banned-players.json", R"([{"uuid":"u","name":"A","created":"c","source":"s","expires":"e"}])",
       "Configuration error: Failed to parse banned-players.json: missing field `reason`"},
  };
  for (const auto& c : cases) {
    write_file(folder / c.file, c.content);
    write_file(folder / "whitelist.json", R"([{"uuid":"u","name":"Alex"}])");
    const auto shown = std::string(c.file) == "ops.json" ? failure_of(read_ops(folder))
                                                         : failure_of(read_banned_players(folder));
    EXPECT_TRUE(shown.starts_with(c.failure)) << shown;
    // The other lists stay visible; the damaged one shows empty.
    const PlayerManagement lists = get_player_management("srv");
    EXPECT_EQ(lists.whitelist.size(), 1U);
    EXPECT_TRUE(lists.ops.empty());
    // A command that must change the file fails with the same text and leaves it.
    const auto changed =
        std::string(c.file) == "ops.json" ? op_add("srv", "Steve", 4) : player_unban("srv", "A");
    EXPECT_EQ(failure_of(changed), shown);
    EXPECT_EQ(file(c.file), c.content);
  }
}

TEST(PlayerListEdits, NamesCompareWithoutAsciiCaseOnly) {
  std::vector<WhitelistEntry> list = {{"1", "steve"}, {"2", "Alex"}, {"3", "STEVE"}, {"4", "St\xC3\xA9ve"}};
  remove_entries_named(list, "Steve");
  EXPECT_EQ(list, (std::vector<WhitelistEntry>{{"2", "Alex"}, {"4", "St\xC3\xA9ve"}}));
  remove_entries_named(list, "Nobody");
  EXPECT_EQ(list.size(), 2U);
  std::vector<BannedIp> ips = {{"10.0.0.1", "c", "s", "e", "r"}, {"2001:DB8::1", "c", "s", "e", "r"}};
  remove_entries_with_ip(ips, "2001:db8::1");
  EXPECT_EQ(ips.size(), 2U);
  remove_entries_with_ip(ips, "10.0.0.1");
  EXPECT_EQ(ips.size(), 1U);
}

TEST(PlayerNames, LettersDigitsAndUnderscoreOfAnyScript) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"Steve", true},
      {"a_1", true},
      {std::string(16, 'x'), true},
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", true},  // Cyrillic letters
      {"", false},
      {std::string(17, 'x'), false},
      {"Bad Name", false},
      {"with-hyphen", false},
      {"dot.", false},
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    const auto checked = validate_player_name(c.name);
    EXPECT_EQ(checked.has_value(), c.valid) << c.name;
    if (!checked) {
      EXPECT_EQ(format_game_server_error(checked.error()), kInvalidName);
    }
  }
  // Sixteen characters of two bytes each are still sixteen characters.
  std::string cyrillic;
  for (int i = 0; i < 16; ++i) cyrillic += "\xD0\xB6";
  EXPECT_TRUE(validate_player_name(cyrillic));
}

TEST(PlayerUuids, OfflineUuidsAndTheSpellingsOfAUuid) {
  EXPECT_EQ(offline_player_uuid("abc"), "3d5cec06-bd15-31fa-982f-5dac8c06f1c7");
  EXPECT_NE(offline_player_uuid("Abc"), offline_player_uuid("abc"));

  const std::string expected = "01234567-89ab-cdef-0123-456789abcdef";
  for (const char* text :
       {"0123456789ABCDEF0123456789ABCDEF", "01234567-89ab-cdef-0123-456789abcdef",
        "{01234567-89AB-CDEF-0123-456789ABCDEF}", "urn:uuid:01234567-89ab-cdef-0123-456789abcdef"}) {
    EXPECT_EQ(parse_uuid(text), expected) << text;
  }
  for (const char* text :
       {"word", "0123456789ABCDEF0123456789ABCDEG", "01234567089ab-cdef-0123-456789abcdef", ""}) {
    EXPECT_FALSE(parse_uuid(text).has_value()) << text;
  }
}

TEST(IpAddresses, CanonicalFormsOfBothFamilies) {
  struct Case {
    const char* text;
    std::optional<std::string> canonical;
  };
  const Case cases[] = {
      {"192.168.0.1", "192.168.0.1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
      {"0:0:0:0:0:0:0:0", "::"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"300.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"example.org", std::nullopt},
      {"10.0.0.1:25565", std::nullopt},
      {"[::1]", std::nullopt},
      {"fe80::1%eth0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_ip_address(c.text), c.canonical) << c.text;
}

TEST_F(PlayerLists, CommandsEditTheFilesOfAServerWithoutRcon) {
  base::log::Capture capture;
  const std::string steve = offline_player_uuid("Steve");

  ASSERT_TRUE(whitelist_add("srv", "Steve"));
  // Listed already, by name in another case or by UUID: nothing is written.
  ASSERT_TRUE(whitelist_add("srv", "steve"));
  EXPECT_EQ(read_whitelist(folder).value(), (std::vector<WhitelistEntry>{{steve, "Steve"}}));
  EXPECT_TRUE(capture.contains(Level::Info, "Added player 'Steve' to whitelist"));
  EXPECT_FALSE(capture.any_contains("Added player 'steve'"));
  ASSERT_TRUE(whitelist_remove("srv", "STEVE"));
  ASSERT_TRUE(whitelist_remove("srv", "Nobody"));
  EXPECT_TRUE(read_whitelist(folder).value().empty());
  EXPECT_TRUE(capture.contains(Level::Info, "Removed player 'STEVE' from whitelist"));
  EXPECT_FALSE(capture.any_contains("Nobody"));

  struct OpLevel {
    std::uint8_t asked;
    std::uint8_t stored;
    bool bypasses;
  };
  for (const OpLevel l : {OpLevel{0, 1, false}, OpLevel{2, 2, false}, OpLevel{3, 3, true},
                          OpLevel{4, 4, true}, OpLevel{9, 4, true}}) {
    ASSERT_TRUE(op_add("srv", "Alex", l.asked));
    EXPECT_EQ(read_ops(folder).value(),
              (std::vector<OpEntry>{{offline_player_uuid("Alex"), "Alex", l.stored, l.bypasses}}));
  }
  ASSERT_TRUE(op_add("srv", "Steve", 1));
  ASSERT_TRUE(op_add("srv", "ALEX", 2));
  const auto ops = read_ops(folder).value();
  ASSERT_EQ(ops.size(), 2U);
  EXPECT_EQ(ops[1].name, "ALEX");
  EXPECT_TRUE(capture.contains(Level::Info, "Added player 'Alex' as operator (level 4)"));
  ASSERT_TRUE(op_remove("srv", "alex"));
  EXPECT_EQ(read_ops(folder).value().size(), 1U);
  EXPECT_TRUE(capture.contains(Level::Info, "Removed operator status from player 'alex'"));

  ASSERT_TRUE(player_ban("srv", "Griefer", ""));
  ASSERT_TRUE(player_ban("srv", "Other", "spam"));
  ASSERT_TRUE(player_ban("srv", "griefer", "again"));
  const auto bans = read_banned_players(folder).value();
  ASSERT_EQ(bans.size(), 2U);
  EXPECT_EQ(bans[0].name, "Other");
  EXPECT_EQ(bans[1].name, "griefer");
  EXPECT_EQ(bans[1].uuid, offline_player_uuid("griefer"));
  EXPECT_EQ(bans[1].reason, "again");
  EXPECT_EQ(bans[1].source, "Corvane");
  EXPECT_EQ(bans[1].expires, "forever");
  EXPECT_EQ(bans[1].created.size(), 25U);
  EXPECT_TRUE(bans[1].created.ends_with(" +0000")) << bans[1].created;
  EXPECT_TRUE(capture.contains(Level::Info, "Banned player 'Griefer' (reason: )"));
  ASSERT_TRUE(player_unban("srv", "GRIEFER"));
  EXPECT_EQ(read_banned_players(folder).value().size(), 1U);
  EXPECT_TRUE(capture.contains(Level::Info, "Unbanned player 'GRIEFER'"));

  ASSERT_TRUE(ip_ban("srv", "2001:DB8::1", "r1"));
  ASSERT_TRUE(ip_ban("srv", "not an address", ""));
  ASSERT_TRUE(ip_ban("srv", "2001:DB8::1", "r2"));
  ASSERT_TRUE(ip_unban("srv", "2001:db8::1"));  // another spelling is another text
  auto ips = read_banned_ips(folder).value();
  ASSERT_EQ(ips.size(), 2U);
  EXPECT_EQ(ips[0].ip, "not an address");
  EXPECT_EQ(ips[1].reason, "r2");
  EXPECT_TRUE(capture.contains(Level::Info, "Banned IP '2001:DB8::1' (reason: r1)"));
  ASSERT_TRUE(ip_unban("srv", "not an address"));
  EXPECT_TRUE(capture.contains(Level::Info, "Unbanned IP 'not an address'"));
  EXPECT_EQ(read_banned_ips(folder).value().size(), 1U);

  // Nothing was connected, so nothing was tried live.
  EXPECT_FALSE(capture.any_contains("RCON: failed"));
  EXPECT_EQ(failure_of(kick_player("srv", "Bad Name!", "")),
            "Server is not running or RCON is not connected");
}

TEST_F(PlayerLists, RefusedIdsAndNamesChangeNothing) {
  for (const auto& [id, failure] : std::vector<std::pair<std::string, std::string>>{
           {"", "Invalid configuration: Instance ID cannot be empty"},
           {"../srv", "Invalid configuration: Invalid instance ID: path traversal detected"},
           {"/srv", "Invalid configuration: Invalid instance ID: path traversal detected"}}) {
    EXPECT_EQ(failure_of(whitelist_add(id, "Steve")), failure) << id;
    EXPECT_EQ(failure_of(ip_unban(id, "1.2.3.4")), failure) << id;
  }
  for (const char* name : {"", "Bad Name", "seventeen_chars_x"}) {
    EXPECT_EQ(failure_of(whitelist_add("srv", name)), kInvalidName) << name;
    EXPECT_EQ(failure_of(op_add("srv", name, 4)), kInvalidName) << name;
    EXPECT_EQ(failure_of(player_ban("srv", name, "")), kInvalidName) << name;
  }
  // Removals take any name; without a match they write nothing.
  EXPECT_TRUE(whitelist_remove("srv", "seventeen_chars_x"));
  EXPECT_FALSE(fs::exists(folder / "whitelist.json"));
  EXPECT_FALSE(fs::exists(folder / "ops.json"));
  EXPECT_FALSE(fs::exists(folder / "banned-players.json"));
}

// A server connected over RCON to a fixture on 127.0.0.1.
class ConnectedServer : public PlayerLists {
 protected:
  void SetUp() override {
    PlayerLists::SetUp();
    write_file(folder / "server.properties",
               fmt::format("online-mode=false\nenable-rcon=true\nrcon.port={}\nrcon.password=secret\n",
                           rcon.port()));
    set_rcon_connect_timings({std::chrono::milliseconds(0), 1, std::chrono::milliseconds(0), 1,
                              std::chrono::milliseconds(0), std::chrono::seconds(1)});
    ASSERT_TRUE(rcon_auto_connect("srv"));
  }
  void TearDown() override {
    rcon_auto_disconnect("srv");
    set_rcon_connect_timings({});
  }
  RconFixture rcon{"secret"};
};

TEST_F(ConnectedServer, ChangesAreRepeatedOnTheRunningServer) {
  base::log::Capture capture;
  const std::string long_reason = "line one\nline two " + std::string(300, 'x');
  ASSERT_TRUE(whitelist_add("srv", "Steve"));
  ASSERT_TRUE(whitelist_add("srv", "steve"));
  ASSERT_TRUE(whitelist_remove("srv", "Nobody"));
  ASSERT_TRUE(op_add("srv", "Steve", 3));
  ASSERT_TRUE(op_add("srv", "Steve", 4));
  ASSERT_TRUE(op_add("srv", "Alex", 9));
  ASSERT_TRUE(op_remove("srv", "Alex"));
  ASSERT_TRUE(player_ban("srv", "Griefer", ""));
  ASSERT_TRUE(player_ban("srv", "Griefer", long_reason));
  ASSERT_TRUE(player_unban("srv", "Griefer"));
  ASSERT_TRUE(ip_ban("srv", "2001:DB8:0:0:0:0:0:1", "spam"));
  ASSERT_TRUE(ip_unban("srv", "010.0.0.1"));
  ASSERT_TRUE(kick_player("srv", "Alex", ""));
  ASSERT_TRUE(kick_player("srv", "Alex", "afk\t"));
  const std::string cut = "line oneline two " + std::string(256 - 17, 'x');
  EXPECT_EQ(rcon.commands(), (std::vector<std::string>{
                                 "whitelist add Steve", "whitelist add steve", "whitelist remove Nobody",
                                 "op Steve", "deop Alex", "ban Griefer", "ban Griefer " + cut,
                                 "pardon Griefer", "ban-ip 2001:db8::1 spam", "kick Alex", "kick Alex afk"}));
  // The file keeps the reason as given.
  ASSERT_TRUE(player_ban("srv", "Other", long_reason));
  EXPECT_EQ(read_banned_players(folder).value().back().reason, long_reason);
  EXPECT_TRUE(capture.contains(Level::Warn,
                               "RCON: failed to apply ip_unban live for srv: RCON connection failed: "
                               "Invalid IP address: 010.0.0.1"));
}

TEST_F(ConnectedServer, LiveFailuresWarnWhileKicksFail) {
  base::log::Capture capture;
  ASSERT_TRUE(player_unban("srv", "Bad Name"));
  ASSERT_TRUE(ip_ban("srv", "example.org", ""));
  EXPECT_EQ(read_banned_ips(folder).value().at(0).ip, "example.org");
  EXPECT_EQ(failure_of(kick_player("srv", "Bad Name!", "")), kInvalidName);
  EXPECT_TRUE(rcon.commands().empty());
  EXPECT_TRUE(capture.contains(
      Level::Warn, std::string("RCON: failed to apply player_unban live for srv: ") + kInvalidName));
  EXPECT_TRUE(capture.contains(Level::Warn,
                               "RCON: failed to apply ip_ban live for srv: RCON connection failed: "
                               "Invalid IP address: example.org"));

  // A server that stops answering: the file change stays, the kick fails.
  rcon.on_command([](const std::string&, std::int32_t, std::int32_t) {
    return RconFixture::Answer{"", false};
  });
  ASSERT_TRUE(whitelist_add("srv", "Alex"));
  EXPECT_EQ(read_whitelist(folder).value().size(), 1U);
  EXPECT_TRUE(capture.contains(Level::Warn,
                               "RCON: failed to apply whitelist_add live for srv: RCON connection "
                               "failed: Сервер не ответил за 1 с"));
  EXPECT_EQ(failure_of(kick_player("srv", "Alex", "")), "RCON connection failed: Сервер не ответил за 1 с");
}

// The game's profile service on 127.0.0.1, answering each name as the test says.
class ProfileService : public PlayerLists {
 protected:
  struct Reply {
    int status = 200;
    std::string body;
  };
  void SetUp() override {
    PlayerLists::SetUp();
    write_file(folder / "server.properties", "motd=x\n");
    server_.Get(R"(/users/profiles/minecraft/(.*))",
                [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  asked_.push_back(req.matches[1]);
                  const auto it = replies.find(req.matches[1]);
                  if (it == replies.end()) {
                    res.status = 404;
                    return;
                  }
                  res.status = it->second.status;
                  res.set_content(it->second.body, "application/json");
                });
    // One request per connection, so stopping never waits on an idle one.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
    ASSERT_TRUE(
        settings::set_setting(base::endpoints::kPlayerLookup, fmt::format("http://127.0.0.1:{}/", port_)));
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    ::corvane::testing::exec_sql("DELETE FROM settings");
  }
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

  std::map<std::string, Reply> replies;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

TEST_F(ProfileService, OnlineServersStoreTheServicesUuidWithTheTypedName) {
  replies["steve"] = {200, R"({"id":"0123456789ABCDEF0123456789ABCDEF","name":"Steve","legacy":true})"};
  ASSERT_TRUE(whitelist_add("srv", "steve"));
  EXPECT_EQ(read_whitelist(folder).value(),
            (std::vector<WhitelistEntry>{{"01234567-89ab-cdef-0123-456789abcdef", "steve"}}));
  // Listed under that UUID already, whatever the name.
  replies["Renamed"] = replies["steve"];
  ASSERT_TRUE(whitelist_add("srv", "Renamed"));
  EXPECT_EQ(read_whitelist(folder).value().size(), 1U);

  EXPECT_EQ(failure_of(op_add("srv", "Ghost", 4)), "Player 'Ghost' not found");
  EXPECT_FALSE(fs::exists(folder / "ops.json"));

  // Any value of online-mode but "true" means offline: no request is made.
  for (const char* value : {"false", "False", "TRUE", "no"}) {
    write_file(folder / "server.properties", fmt::format("online-mode={}\n", value));
    EXPECT_EQ(resolve_player_uuid(folder, "abc"), "3d5cec06-bd15-31fa-982f-5dac8c06f1c7") << value;
  }
  EXPECT_EQ(asked(), (std::vector<std::string>{"steve", "Renamed", "Ghost"}));
}

TEST_F(ProfileService, AnswersOfTheServiceAndTheirTexts) {
  using Lookup = std::expected<std::optional<std::string>, std::string>;
  replies["found"] = {200, R"({"id":"0123456789abcdef0123456789abcdef","name":"Found"})"};
  replies["empty"] = {204, ""};
  replies["busy"] = {429, ""};
  replies["teapot"] = {599, ""};
  replies["badid"] = {200, R"({"id":"word","name":"x"})"};
  replies["noname"] = {200, R"({"id":"0123456789abcdef0123456789abcdef"})"};

  EXPECT_EQ(lookup_player_uuid("found"), Lookup("01234567-89ab-cdef-0123-456789abcdef"));
  EXPECT_EQ(lookup_player_uuid("empty"), Lookup(std::nullopt));
  EXPECT_EQ(lookup_player_uuid("missing"), Lookup(std::nullopt));
  EXPECT_EQ(resolve_player_uuid(folder, "empty"),
            (std::expected<std::string, std::string>(std::unexpected("Player 'empty' not found"))));
  EXPECT_EQ(lookup_player_uuid("busy"),
            Lookup(std::unexpected("Network error: Mojang API returned 429 Too Many Requests")));
  EXPECT_EQ(lookup_player_uuid("teapot"),
            Lookup(std::unexpected("Network error: Mojang API returned 599 <unknown status code>")));
  const auto bad = lookup_player_uuid("badid");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Network error: Mojang API returned a bad id: ")) << bad.error();
  const auto noname = lookup_player_uuid("noname");
  ASSERT_FALSE(noname);
  EXPECT_TRUE(noname.error().starts_with("Network error: ")) << noname.error();
  EXPECT_NE(noname.error().find("missing field `name`"), std::string::npos) << noname.error();

  // The lookup takes any name, one path segment however it is spelt.
  EXPECT_EQ(lookup_player_uuid("a name that is far too long"), Lookup(std::nullopt));
  EXPECT_EQ(lookup_player_uuid(".."), Lookup(std::nullopt));
  EXPECT_EQ(asked().back(), "..");
  EXPECT_EQ(asked().size(), 10U);
}

TEST_F(ProfileService, AnUnreachableServiceIsANetworkError) {
  std::uint16_t port = 0;
  {
    RconFixture closed("x");
    port = closed.port();
  }
  ASSERT_TRUE(
      settings::set_setting(base::endpoints::kPlayerLookup, fmt::format("http://127.0.0.1:{}", port)));
  const auto failed = whitelist_add("srv", "Steve");
  EXPECT_TRUE(failure_of(failed).starts_with("Network error: ")) << failure_of(failed);
  EXPECT_FALSE(fs::exists(folder / "whitelist.json"));
  // Removals need no network.
  EXPECT_TRUE(op_remove("srv", "Steve"));
}

}  // namespace
}  // namespace corvane::server
