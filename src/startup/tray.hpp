// SPDX-License-Identifier: MIT
// The tray menu and the main window's visibility around running games: hidden
// to the tray, kept open or closed while a game runs, back when it ends.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "handle/app_handle.hpp"

namespace corvane::app {

// Process-wide values shared by the window code, the exit path and the game
// session guard.
struct WindowFlags {
  std::atomic<bool> hidden_for_game{false};
  std::atomic<bool> closed_for_game{false};
  std::atomic<bool> recreating{false};
  std::atomic<unsigned> running_games{0};
};
WindowFlags& window_flags();

struct TrayMenuItem {
  std::string_view id;
  std::string_view text;
};
// "show", "minimize", "quit" in the settings language: Russian for "ru" and
// when the settings can't be read, English otherwise.
std::array<TrayMenuItem, 3> tray_menu_items();
std::array<TrayMenuItem, 3> tray_menu_items(bool russian);

enum class MouseButton { Left, Right, Middle };
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  bool released = true;  // for a click: the button went up
};

void on_tray_icon_event(AppHandle* app, const TrayIconEvent& event);
void on_tray_menu_event(AppHandle* app, std::string_view item_id);

// Clears the hidden-for-game flag and brings the main window up, or builds it
// again when it is gone.
void show_main_window(AppHandle* app);
// One re-creation at a time; runs on the worker pool.
void recreate_main_window(AppHandle* app);
// Shows the window when the page has not shown it within `delay`.
void schedule_show_fallback(AppHandle* app, std::chrono::nanoseconds delay = std::chrono::seconds(10));
// A game started: hides or closes the window as `launch_behavior` says.
// True when the window was hidden or closed.
bool hide_for_game(AppHandle* app);
// A game ended: shows the window again when it was hidden for the game.
void restore_after_game(AppHandle* app);
// Links that arrived while the program runs: a JSON list of link texts.
void on_deep_link_urls(AppHandle* app, std::string_view payload);
// A second start of the program handed its arguments (program path first)
// to this running copy: the window comes forward and the files and links
// among the arguments become launch requests.
void on_second_instance(AppHandle* app, const std::vector<std::string>& args);

}  // namespace corvane::app
