// SPDX-License-Identifier: MIT
// The program's run around the commands: the uninstall switch, the exit path,
// the window around running games, second starts and the libraries' events.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/updates/events.hpp"
#include "corvane/updates/launch_request.hpp"
#include "handle/app_handle.hpp"
#include "handle/events.hpp"
#include "startup/exit.hpp"
#include "startup/run.hpp"
#include "startup/tray.hpp"

namespace corvane::app {
namespace {

// Counts the events that reach the page.
class PageEvents final : public base::events::EventSink {
 public:
  void send(std::string_view, std::string) override { ++sent; }
  int sent = 0;
};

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
  std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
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
  PageEvents page;
  updates::init(&page);
  updates::reset_launch_requests();
  (void)updates::take_launch_requests();  // a page was listening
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
  updates::handle_launch_request(updates::Referral{"ABCD"});
  EXPECT_EQ(page.sent, 0);
  EXPECT_EQ(updates::take_launch_requests().size(), 1u);
  updates::init(nullptr);
  updates::reset_launch_requests();
}

TEST_F(Tray, SecondStartBringsTheWindowAndHandsOverFilesButNotLinks) {
  updates::reset_launch_requests();
  app.window.visible = false;
  on_second_instance(&app, {"/usr/bin/corvane", "/tmp/pack.mrpack", "corvane://join/CORVANE-ABCD-EFGH"});
  EXPECT_TRUE(app.window.visible);
  auto taken = updates::take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(updates::debug_text(taken[0]), R"(OpenModpackFile { path: "/tmp/pack.mrpack" })");
  // A lone link arrives as a deep link.
  updates::mark_interface_gone();
  on_second_instance(&app, {"/usr/bin/corvane", "corvane://join/CORVANE-ABCD-EFGH"});
  taken = updates::take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(updates::debug_text(taken[0]), R"(JoinServer { code: "CORVANE-ABCD-EFGH" })");
  updates::reset_launch_requests();
}

TEST(AppEventSink, PayloadsReachThePageAsTheLibrariesWroteThem) {
  base::events::emit<updates::LaunchRequestEvent>(*app_event_sink(),
                                                  updates::Referral{"ABCD"});  // no emitter yet
  std::vector<std::pair<std::string, std::string>> events;
  set_app_event_emitter([&events](std::string_view event, std::string payload) {
    events.emplace_back(event, std::move(payload));
  });
  base::events::emit<updates::LaunchRequestEvent>(*app_event_sink(), updates::Referral{"ABCD"});
  base::events::emit<updates::LaunchRequestEvent>(*app_event_sink(),
                                                  updates::Notification{updates::TargetInstance{"i"}});
  emit_app_event("log-line", nlohmann::json{{"message", "m"}, {"level", "INFO"}});
  set_app_event_emitter({});
  EXPECT_EQ(events,
            (std::vector<std::pair<std::string, std::string>>{
                {"launch-request", R"({"kind":"referral","code":"ABCD"})"},
                {"launch-request", R"({"kind":"notification","target":{"to":"instance","instance_id":"i"}})"},
                {"log-line", R"({"level":"INFO","message":"m"})"}}));
}

}  // namespace
}  // namespace corvane::app
