// SPDX-License-Identifier: MIT
// The program's run around the commands: update acceptance, the issue link,
// the uninstall switch, the exit path and the window around running games.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/files.hpp"
#include "lib/exit.hpp"
#include "lib/launch_request.hpp"
#include "lib/run.hpp"
#include "lib/system_info.hpp"
#include "lib/tray.hpp"
#include "lib/update_hooks.hpp"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

Version v(std::string_view text) {
  auto parsed = Version::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

TEST(UpdateHooks, AcceptsOnlyNewerReleases) {
  struct Case {
    std::string_view installed, offered;
    bool without_flag, with_flag;
  };
  const Case cases[] = {
      {"1.4.2", "1.4.2", false, false},
      {"1.4.2", "1.4.1", false, false},
      {"1.4.2", "0.9.0", false, false},
      {"1.4.2", "1.4.3", true, true},
      {"1.4.2", "2.0.0", true, true},
      {"1.4.2", "1.5.0-beta.1", false, true},
      {"1.4.2", "1.4.2-beta.1", false, false},
      {"1.4.2", "1.4.2+build.7", true, true},
      {"1.5.0-beta.1", "1.5.0", true, true},
      {"1.5.0-beta.2", "1.5.0-beta.11", false, true},
      {"1.5.0-beta.1", "1.5.0-beta", false, false},
      {"1.5.0-beta.1", "1.5.0-alpha.9", false, false},
      {"1.4.2+7", "1.4.2+10", true, true},
      {"1.4.2+07", "1.4.2+7", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accept_update_version(v(c.installed), v(c.offered), false), c.without_flag) << c.offered;
    EXPECT_EQ(accept_update_version(v(c.installed), v(c.offered), true), c.with_flag) << c.offered;
  }
  for (std::string_view bad : {"1.4", "1.4.2.1", "01.4.2", "1.4.2-", "1.4.2-beta.01", "1.4.x", ""}) {
    EXPECT_FALSE(Version::parse(bad)) << bad;
  }
}

TEST(UpdateHooks, ClientTimeOutsReplaceOnlyTheirOwn) {
  base::net::ClientSettings given;
  given.user_agent = "agent";
  given.connect_timeout = std::chrono::seconds(60);
  auto configured = configure_update_client(given);
  EXPECT_EQ(configured.connect_timeout, std::chrono::seconds(4));
  EXPECT_EQ(configured.read_timeout, std::chrono::seconds(30));
  EXPECT_EQ(configured.user_agent, "agent");
}

class IssueLink : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "error_reports"); }
  void write_report(std::string_view id, std::string message, std::optional<std::string> stack,
                    int log_lines) {
    ErrorReport r{std::string(id),
                  "2025-06-01T14:03:07.512+03:00",
                  "Crash",
                  std::move(message),
                  std::move(stack),
                  "launch",
                  SystemInfo{"Debian", "12", "x86_64", 8, 16384, "0.0.23", "gcc"},
                  {},
                  std::nullopt};
    for (int i = 1; i <= log_lines; ++i) r.recent_logs.push_back(fmt::format("line {}", i));
    std::ofstream(dir_ / "error_reports" / fmt::format("{}.json", id)) << base::codec::to_json_pretty(r);
  }
  corvane::testing::TempDir dir_;
};

std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

TEST_F(IssueLink, BuiltFromTheStoredReport) {
  const std::string message = "Ошибка & #1 + " + std::string(80, 'x');
  write_report("err_1", message, std::nullopt, 25);
  auto url = generate_issue_url(dir_ / "error_reports", "err_1", "https://code.example/");
  ASSERT_TRUE(url) << url.error().display();
  const std::string prefix = "https://code.example/VelmoraDev/corvane/issues/new?title=";
  ASSERT_TRUE(url->starts_with(prefix));
  const std::string query = url->substr(prefix.size());
  const auto body_at = query.find("&body=");
  const auto labels_at = query.find("&labels=bug");
  ASSERT_NE(body_at, std::string::npos);
  EXPECT_EQ(labels_at + 11, query.size());
  EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 2);  // every "&" of the texts is encoded
  EXPECT_EQ(decode(query.substr(0, body_at)), "[Bug] Crash: Ошибка & #1 + " + std::string(36, 'x'));
  const std::string body = decode(query.substr(body_at + 6, labels_at - body_at - 6));
  EXPECT_NE(body.find("**Message:** " + message + "\n"), std::string::npos);
  EXPECT_NE(body.find("- **OS:** Debian (12)\n"), std::string::npos);
  EXPECT_NE(body.find("```\nNo stack trace available\n```"), std::string::npos);
  EXPECT_NE(body.find("```\nline 25\nline 24\n"), std::string::npos);
  EXPECT_NE(body.find("line 6\n```"), std::string::npos);
  EXPECT_EQ(body.find("line 5\n"), std::string::npos);
  EXPECT_TRUE(body.ends_with("*This issue was auto-generated by Corvane Error Reporter*\n"));
}

TEST_F(IssueLink, IdsThatAreNoPlainNameFindNothing) {
  // A report outside the reports folder must stay out of reach.
  write_report("err_1", "m", "trace", 0);
  fs::copy_file(dir_ / "error_reports" / "err_1.json", dir_ / "outside.json");
  for (std::string_view id : {"../outside", "missing", "", ".."}) {
    auto url = generate_issue_url(dir_ / "error_reports", id, "https://code.example");
    ASSERT_FALSE(url) << id;
    EXPECT_EQ(url.error().code(), "NOT_FOUND") << id;
  }
  std::ofstream(dir_ / "error_reports" / "bad.json") << "{";
  EXPECT_EQ(generate_issue_url(dir_ / "error_reports", "bad", "h").error().code(), "JSON_ERROR");
}

TEST(Run, UninstallSwitchIsAWholeLaterArgument) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(wants_uninstall_cleanup(Args{"corvane", "--uninstall-cleanup"}));
  EXPECT_TRUE(wants_uninstall_cleanup(Args{"corvane", "--headless", "--uninstall-cleanup"}));
  EXPECT_FALSE(wants_uninstall_cleanup(Args{"--uninstall-cleanup"}));
  for (std::string_view other : {"--Uninstall-cleanup", "--uninstall-cleanup=1", "--uninstall-clean"}) {
    EXPECT_FALSE(wants_uninstall_cleanup(Args{"corvane", std::string(other)})) << other;
  }
}

// A window the tests can look at.
class FakeWindow final : public platform::shell::MainWindow {
 public:
  bool exists() const override { return alive; }
  platform::shell::WindowStatus recreate() override {
    ++recreations;
    alive = true;
    return {};
  }
  platform::shell::WindowStatus show() override { return set(visible, true); }
  platform::shell::WindowStatus hide() override { return set(visible, false); }
  platform::shell::WindowStatus unminimize() override { return {}; }
  platform::shell::WindowStatus set_focus() override { return {}; }
  platform::shell::WindowStatus close() override { return set(alive, false); }
  platform::shell::WindowStatus minimize() override { return {}; }
  platform::shell::WindowStatus maximize() override { return {}; }
  platform::shell::WindowStatus toggle_maximize() override { return {}; }
  platform::shell::WindowStatus start_dragging() override { return {}; }
  std::expected<bool, std::string> is_visible() override { return visible; }
  std::expected<bool, std::string> is_maximized() override { return false; }
  std::expected<bool, std::string> is_minimized() override { return false; }
  std::expected<bool, std::string> is_focused() override { return true; }
  std::expected<std::string, std::string> title() override { return std::string("Corvane"); }

  platform::shell::WindowStatus set(bool& field, bool value) {
    if (broken) return std::unexpected(std::string("broken"));
    field = value;
    return {};
  }
  bool alive = true, visible = true, broken = false;
  std::atomic<int> recreations{0};
};

class WindowApp final : public AppHandle {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override { return {}; }
  platform::shell::MainWindow* main_window() override { return &window; }
  void exit(int code) override { exit_code = code; }
  FakeWindow window;
  std::optional<int> exit_code;
};

class Tray : public ::testing::Test {
 protected:
  void TearDown() override {
    auto& f = window_flags();
    f.hidden_for_game = false;
    f.closed_for_game = false;
    f.running_games = 0;
  }
  WindowApp app;
};

TEST_F(Tray, MenuInTheSettingsLanguage) {
  auto ru = tray_menu_items(true);
  auto en = tray_menu_items(false);
  EXPECT_EQ(ru[0].text, "Показать");
  EXPECT_EQ(ru[1].text, "Свернуть в трей");
  EXPECT_EQ(ru[2].text, "Выход");
  EXPECT_EQ(en[1].text, "Minimize to tray");
  EXPECT_EQ(en[2].id, "quit");
}

TEST_F(Tray, IconClicksAndMenuItems) {
  app.window.visible = false;
  window_flags().hidden_for_game = true;
  on_tray_icon_event(&app, {TrayIconEvent::Kind::Click, MouseButton::Right, true});
  on_tray_icon_event(&app, {TrayIconEvent::Kind::DoubleClick, MouseButton::Left, true});
  on_tray_icon_event(&app, {TrayIconEvent::Kind::Click, MouseButton::Left, false});
  EXPECT_FALSE(app.window.visible);
  on_tray_icon_event(&app, {TrayIconEvent::Kind::Click, MouseButton::Left, true});
  EXPECT_TRUE(app.window.visible);
  EXPECT_FALSE(window_flags().hidden_for_game);

  on_tray_menu_event(&app, "minimize");
  EXPECT_FALSE(app.window.visible);
  restore_after_game(&app);  // minimised by the user: a game end leaves it hidden
  EXPECT_FALSE(app.window.visible);
  on_tray_menu_event(&app, "quit");
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(Tray, OneRecreationAtATime) {
  app.window.alive = false;
  window_flags().recreating = true;  // a re-creation is under way
  show_main_window(&app);
  EXPECT_EQ(app.window.recreations, 0);
  window_flags().recreating = false;
}

TEST_F(Tray, ExitIsCancelledOnlyForAGameWhoseWindowWasClosed) {
  auto& f = window_flags();
  f.hidden_for_game = true;
  f.running_games = 1;
  EXPECT_TRUE(on_exit_requested(false));
  EXPECT_FALSE(on_exit_requested(true));
  f.hidden_for_game = false;
  f.closed_for_game = true;  // "close" launch behaviour: the window is gone, the game runs
  EXPECT_TRUE(on_exit_requested(false));
  f.running_games = 0;
  EXPECT_FALSE(on_exit_requested(false));
  f.closed_for_game = false;
}

TEST(ExitSequence, DetachesChildrenAndBoundsTheShutdownWork) {
  // One registry per program: another suite may have registered it already.
  static ChildMap own;
  if (!managed_child_map()) manage_child_map(&own);
  ChildMap& children = *managed_child_map();
  std::vector<std::weak_ptr<platform::Child>> handles;
  std::vector<pid_t> pids;
  for (const std::string id : {"a", "b"}) {
    auto child = platform::Child::spawn(platform::shell_command("exec sleep 30"));
    ASSERT_TRUE(child.has_value());
    auto shared = std::make_shared<platform::Child>(std::move(*child));
    handles.push_back(shared);
    pids.push_back(shared->id());
    children.insert(id, {shared, shared->id(), 1, false});
  }
  std::promise<void> release;
  auto released = release.get_future().share();
  add_shutdown_work([released] { released.wait(); });  // a peer that never answers
  reset_launch_requests();
  (void)take_launch_requests();  // a page was listening
  base::log::Capture capture;
  run_exit_sequence(std::chrono::milliseconds(20));
  release.set_value();
  EXPECT_TRUE(capture.contains(base::log::Level::Info,
                               "Detaching 2: running game process(es) on exit (they will keep running)"));
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Detached child for instance a"));
  EXPECT_TRUE(capture.contains(base::log::Level::Warn, "P2P cleanup timed out, forcing exit..."));
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Cleanup complete, exiting..."));
  EXPECT_EQ(children.size(), 0u);
  for (const auto& handle : handles) EXPECT_TRUE(handle.expired());  // the program let go of the games
  for (pid_t pid : pids) EXPECT_EQ(::kill(pid, SIGKILL), 0);         // which kept running
  // After the clean-up, requests are kept for a page again instead of sent.
  WindowApp app;
  handle_launch_request(&app, Referral{"ABCD"});
  EXPECT_EQ(take_launch_requests().size(), 1u);
  reset_launch_requests();
}

}  // namespace
}  // namespace corvane::app
