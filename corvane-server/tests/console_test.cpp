// SPDX-License-Identifier: MIT
// The console of a dedicated server: how output lines are stored and
// classified, the command history, and commands reaching a real process's
// standard input.
#include "corvane/server/console.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/platform/process.hpp"
#include "corvane/server/events.hpp"
#include "server_events.hpp"

namespace corvane::server {
namespace {

using testing::EventLog;

TEST(ConsoleLines, LevelComesFromTheLogTag) {
  struct Case {
    const char* line;
    LogLevel level;
  };
  const Case cases[] = {
      {"[12:00:00] [Server thread/INFO]: Done", LogLevel::Info},
      {"[12:00:00] [Worker/WARN]: a [ERROR] b", LogLevel::Error},
      {"[12:00:00] [main/FATAL]: x", LogLevel::Fatal},
      {"[12:00:00] [main/DEBUG]: x", LogLevel::Debug},
      {"[12:00:00] [info] lower case tags count", LogLevel::Info},
      {"[12:00:00] [\xC4\xB1nfo] a dotless i upper-cases to I", LogLevel::Info},
      {"INFO: no brackets", LogLevel::Unknown},
      {"", LogLevel::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(console_line_level(c.line), c.level) << c.line;
}

TEST(ConsoleLines, ThreadAndSourceComeFromTheBracketedGroups) {
  struct Case {
    const char* line;
    std::optional<std::string> thread;
    std::optional<std::string> source;
  };
  const Case cases[] = {
      {"[12:00:00] [Server thread/INFO] [minecraft/DedicatedServer]: Done (3.1s)!", "Server thread",
       "minecraft/DedicatedServer"},
      {"[12:00:00] [Server thread/INFO]: Done", "Server thread", std::nullopt},
      // A later thread group replaces the first; the source needs a thread first.
      {"[a/INFO] [b/WARN] [c]", "b", "c"},
      {"[mod] [Render thread/ERROR] [x]", "Render thread", "x"},
      // Inner brackets stay in the group; a stray "]" pushes the depth below 0.
      {"[x [y/INFO] z] [src]", "x [y", "src"},
      {"] [a/INFO] [b]", std::nullopt, std::nullopt},
      {"plain text", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const LogLine parsed = parse_log_line(c.line);
    EXPECT_EQ(parsed.line, c.line);
    EXPECT_EQ(parsed.thread, c.thread) << c.line;
    EXPECT_EQ(parsed.source, c.source) << c.line;
  }
  const LogLine line = parse_log_line("[12:00:00] [Server thread/INFO]: Done");
  EXPECT_EQ(base::codec::to_json(line).substr(0, 13), "{\"timestamp\":");
  EXPECT_NE(
      base::codec::to_json(line).find(R"("level":"info","line":"[12:00:00] [Server thread/INFO]: Done",)"
                                      R"("thread":"Server thread","source":null})"),
      std::string::npos);
}

TEST(ConsoleLines, MarkersAreLookedForAtTheStartOfTheMessage) {
  constexpr std::string_view kReady[] = {"Done (", "RCON running on", "Server started on port"};
  struct Case {
    const char* line;
    bool ready;
  };
  const Case cases[] = {
      {"[12:00:00] [Server thread/INFO]: Done (4.2s)!", true},
      {"[12:00:00] [Server thread/INFO] [minecraft/DedicatedServer]: RCON running on 0.0.0.0:25575", true},
      {"Done (4.2s)!", false},
      {"12:00:00 [INFO] Done (1s)", true},
      {"x]: y [INFO] Done (", false},
      {"[12:00:00] [Server thread/INFO]: Not Done (", false},
  };
  for (const auto& c : cases) EXPECT_EQ(message_starts_with_any(c.line, kReady), c.ready) << c.line;
}

TEST(ConsoleHistory, KeepsTheNewest100WithoutRepeatingTheNewest) {
  ServerConsole console("history");
  console.record_command("list");
  console.record_command("list");
  EXPECT_EQ(console.command_history, (std::deque<std::string>{"list"}));
  console.record_command("say hi");
  console.record_command("list");
  EXPECT_EQ(console.command_history, (std::deque<std::string>{"list", "say hi", "list"}));

  ServerConsole full("full");
  for (int i = 0; i < 101; ++i) full.record_command("cmd " + std::to_string(i));
  ASSERT_EQ(full.command_history.size(), kMaxCommandHistory);
  EXPECT_EQ(full.command_history.front(), "cmd 100");
  EXPECT_EQ(full.command_history.back(), "cmd 1");
}

TEST(ConsoleOutput, KeepsTheLast10000LinesAndAnswersTheRequestedPart) {
  const std::string id = "lines-cap";
  for (int i = 0; i <= 10'000; ++i) handle_server_output(id, "line " + std::to_string(i));
  const auto all = get_server_logs(id, std::nullopt, std::nullopt);
  ASSERT_EQ(all.size(), kMaxConsoleLines);
  EXPECT_EQ(all.front().line, "line 1");
  EXPECT_EQ(all.back().line, "line 10000");

  EXPECT_TRUE(get_server_logs(id, std::nullopt, 0).empty());
  const auto last = get_server_logs(id, std::nullopt, 2);
  ASSERT_EQ(last.size(), 2U);
  EXPECT_EQ(last[0].line, "line 9999");
  EXPECT_EQ(get_server_logs(id, std::nullopt, 1'000'000).size(), kMaxConsoleLines);

  // A catch-up answers every strictly newer line, whatever the limit.
  const std::int64_t newest = all.back().timestamp;
  EXPECT_TRUE(get_server_logs(id, newest, 5).empty());
  const auto newer = get_server_logs(id, newest - 1'000'000, 1);
  EXPECT_EQ(newer.size(), kMaxConsoleLines);

  clear_server_logs(id);
  EXPECT_EQ(get_server_status(id).log_count, 0U);
  unregister_console(id);
}

TEST(ConsoleOutput, AnUnknownServerHasAnIdleConsole) {
  const ServerStatus status = get_server_status("never-seen");
  EXPECT_EQ(status, (ServerStatus{false, "never-seen", std::nullopt, 0, false}));
  EXPECT_TRUE(get_command_history("never-seen").empty());
  unregister_console("never-seen");
}

TEST(ConsoleOutput, EveryLineReachesThePageAndAStoppingLineIsAnnouncedFirst) {
  auto events = std::make_shared<EventLog>();
  init(events);
  handle_server_output("events", "[12:00:00] [Server thread/INFO]: Stopping the server");
  // A line that is not UTF-8 reaches the page as text; the console keeps its bytes.
  handle_server_output("events", "caf\xE9 [main/WARN]");
  handle_server_output("events",
                       "[1] [main/WARN] [mod\xE9]: cut \xF0\x9F\x98x, surrogate \xED\xA0\x80, overlong "
                       "\xC0\xAF, end \xE2\x82");
  init(nullptr);
  handle_server_output("events", "after the sink went");
  const auto seen = events->all();
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0].first, "server-stopping:events");
  EXPECT_EQ(events->texts()[0], R"({"reason":"console_command"})");
  EXPECT_EQ(seen[1].first, "server-log:events");
  EXPECT_EQ(seen[1].second["line"], "[12:00:00] [Server thread/INFO]: Stopping the server");
  EXPECT_EQ(seen[1].second["level"], "info");
  EXPECT_EQ(seen[2].second["line"], "caf\xEF\xBF\xBD [main/WARN]");
  EXPECT_EQ(seen[2].second["level"], "warn");
  // Each payload is the text the page has always received: the stored line's
  // value tree, keys ascending, invalid UTF-8 replaced, while the console keeps
  // the bytes the server wrote.
  const auto stored = get_server_logs("events", std::nullopt, std::nullopt);
  ASSERT_EQ(stored.size(), 4U);
  EXPECT_EQ(stored[1].line, "caf\xE9 [main/WARN]");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events->texts()[i + 1], base::codec::to_value(stored[i]).dump(
                                          -1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  EXPECT_TRUE(events->texts()[1].starts_with(R"({"level":"info","line":)")) << events->texts()[1];
  EXPECT_EQ(get_server_status("events").log_count, 4U);
  unregister_console("events");
}

// A real process behind the console: `cat` prints back what reaches its
// standard input, and ends when that input closes.
struct CatServer {
  platform::Child child;
  static CatServer start() {
    platform::ProcessSpec spec;
    spec.program = "cat";
    spec.stdin_mode = platform::Stdio::Pipe;
    spec.stdout_mode = platform::Stdio::Pipe;
    auto child = platform::Child::spawn(spec);
    if (!child) throw std::runtime_error(child.error().message);
    return {std::move(*child)};
  }
  ServerStdin input() { return ServerStdin(child.take_stdin()); }
  std::string output_until_exit() {
    auto out = child.wait_with_output(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    return out && out->status ? out->stdout_bytes : "(cat did not end)";
  }
};

TEST(ConsoleStdin, CommandsReachTheServerUntilItIsMarkedStopped) {
  base::log::Capture capture;
  auto cat = CatServer::start();
  register_stdin("cat-1", cat.input());
  EXPECT_TRUE(get_server_status("cat-1").can_send_commands);

  EXPECT_EQ(outcome_of(send_command("cat-1", "list")), (CommandOutcome{"stdin", std::nullopt, true}));
  EXPECT_EQ(send_command("cat-1", "say hi"), (CommandResult{true, "stdin", std::nullopt, std::nullopt}));
  mark_stopped("cat-1");
  EXPECT_EQ(cat.output_until_exit(), "list\nsay hi\n");

  const ServerStatus status = get_server_status("cat-1");
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.can_send_commands);
  EXPECT_EQ(status.uptime_seconds, std::nullopt);
  EXPECT_EQ(get_command_history("cat-1"), (std::vector<std::string>{"say hi", "list"}));
  // Nothing is echoed into the console on this way.
  EXPECT_TRUE(get_server_logs("cat-1", std::nullopt, std::nullopt).empty());

  EXPECT_EQ(send_command("cat-1", "stop"),
            (CommandResult{false, "stdin", std::nullopt, "Server not running: cat-1"}));
  EXPECT_EQ(get_command_history("cat-1").size(), 2U);
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Stdin writer thread exiting for cat-1"));
  unregister_console("cat-1");
}

TEST(ConsoleStdin, ASecondRegistrationTakesOverFromTheFirst) {
  auto first = CatServer::start();
  auto second = CatServer::start();
  register_stdin("cat-2", first.input());
  EXPECT_TRUE(send_command("cat-2", "one").success);
  register_stdin("cat-2", second.input());
  EXPECT_TRUE(send_command("cat-2", "two").success);
  EXPECT_EQ(first.output_until_exit(), "one\n");
  mark_stopped_blocking("cat-2");
  EXPECT_EQ(second.output_until_exit(), "two\n");
  unregister_console("cat-2");
}

TEST(ConsoleStdin, AServerThatStoppedReadingTurnsLaterCommandsAway) {
  base::log::Capture capture;
  auto cat = CatServer::start();
  register_stdin("gone", cat.input());
  cat.child.kill();
  // The first command is queued before the writer learns the reader has gone.
  (void)send_command("gone", "first");
  CommandResult later;
  for (int i = 0; i < 2000 && (later = send_command("gone", "again")).success; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(later, (CommandResult{false, "stdin", std::nullopt, "Server not running: gone"}));
  EXPECT_TRUE(capture.any_contains("Failed to write to stdin for gone: "));
  unregister_console("gone");
}

TEST(ConsoleStdin, StoppingFromAPlainThreadLeavesUnknownServersAlone) {
  base::log::Capture capture;
  mark_stopped_blocking("no-console");
  mark_stopped("idle-console");
  EXPECT_FALSE(capture.any_contains("no-console"));
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Marked server idle-console as stopped"));
  unregister_console("idle-console");
}

}  // namespace
}  // namespace corvane::server
