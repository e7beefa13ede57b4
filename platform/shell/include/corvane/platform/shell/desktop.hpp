// SPDX-License-Identifier: MIT
// The desktop side of a windowed run: the window system's event loop on the
// main thread, the main window showing the page, and the tray. The window
// needs WebKitGTK at build time (CORVANE_DESKTOP), the tray Ayatana
// AppIndicator (CORVANE_TRAY); a build without them runs headless only.
#pragma once

#include <csignal>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/platform/shell/services.hpp"
#include "corvane/platform/shell/window.hpp"

namespace corvane::platform::shell {

// True when the environment names a display (X11 or Wayland).
inline bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(name); v && *v) return true;
  }
  return false;
}

#if CORVANE_DESKTOP

struct DesktopOptions {
  std::filesystem::path webview_dir;  // the web view's own storage and cache
  // Runs on the event-loop thread after a window was destroyed.
  std::function<void(std::string_view label)> on_window_destroyed;
  // A plain click on a link that asks for a new window: the link goes to the
  // desktop's default program instead.
  std::function<void(std::string_view url)> open_external;
};

class Desktop {
 public:
  // Connects to the display. Fails when the display does not answer.
  static std::expected<std::unique_ptr<Desktop>, std::string> open(DesktopOptions options);
  // Builds the main window, hidden, loading the page at `address`; the page
  // shows it. Called on the event-loop thread.
  void create_main_window(std::string address);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Safe from any thread: calls from other threads run on the event loop and
  // wait for it; after the loop ended they fail. It exists from `open` on and
  // reports no window until `create_main_window`.
  MainWindow& main_window();
  // Every window by label, the main window among them; the page opens the
  // others. Safe from any thread, like the main window.
  WindowSet& windows();
  // Native file and message dialogs, shown on the event loop over the main
  // window; the calling thread waits for the user's answer. A dialog still
  // open when the loop ends answers as cancelled.
  DialogHost dialogs();

  // Runs `work` on the event-loop thread; false once the loop has ended.
  bool post(std::function<void()> work);
  // Takes these signals on the event-loop thread; they were blocked for the
  // program's threads and are unblocked for the loop's.
  std::expected<void, std::string> watch_signals(const sigset_t& signals, std::function<void(int)> handler);
  // Runs the event loop on the calling (main) thread until `quit`; work posted
  // before the end still runs, later posts are refused.
  void run();
  void quit();

  struct Impl;

 private:
  explicit Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

#if CORVANE_TRAY
struct TrayItem {
  std::string id;
  std::string text;
};

class Tray {
 public:
  virtual ~Tray() = default;
};

// The notification-area icon with its menu; `on_item` gets the chosen item's
// id on the event-loop thread. Called on that thread, after `Desktop::open`.
std::expected<std::unique_ptr<Tray>, std::string> build_tray(std::vector<TrayItem> items,
                                                             std::function<void(std::string_view)> on_item);
#endif

#endif

}  // namespace corvane::platform::shell
