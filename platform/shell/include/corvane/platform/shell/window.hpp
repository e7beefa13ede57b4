// SPDX-License-Identifier: MIT
// The program's windows as the back end drives them. A desktop run backs them
// with WebKitGTK windows; a headless run has none.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::shell {

using WindowStatus = std::expected<void, std::string>;

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // False once the window was closed (destroyed) and not built again.
  virtual bool exists() const = 0;
  // Builds the window anew from its definition; fails when it exists.
  virtual WindowStatus recreate() = 0;

  virtual WindowStatus show() = 0;
  virtual WindowStatus hide() = 0;
  virtual WindowStatus unminimize() = 0;
  virtual WindowStatus set_focus() = 0;
  virtual WindowStatus close() = 0;
  virtual WindowStatus minimize() = 0;
  virtual WindowStatus maximize() = 0;
  virtual WindowStatus toggle_maximize() = 0;
  virtual WindowStatus start_dragging() = 0;
  virtual std::expected<bool, std::string> is_visible() = 0;
  virtual std::expected<bool, std::string> is_maximized() = 0;
  virtual std::expected<bool, std::string> is_minimized() = 0;
  virtual std::expected<bool, std::string> is_focused() = 0;
  virtual std::expected<std::string, std::string> title() = 0;
};

// A window's size and frame at creation; the defaults are those of a window
// the page opens without saying more.
struct WindowShape {
  int width = 800;  // inner size, logical pixels
  int height = 600;
  int min_width = 0;  // 0: no lower limit
  int min_height = 0;
  bool center = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
};

// A further window the page opens for itself, showing one of its own pages.
struct WindowRequest {
  std::string label;
  std::string url;  // relative to the page's own origin, e.g. "index.html?mode=console"
  std::string title;
  WindowShape shape;
};

// Every window of the run by its label; the main window is "main".
class WindowSet {
 public:
  virtual ~WindowSet() = default;
  // None when no window ever had this label. A window found once stays
  // valid for the whole run (it may report that it no longer exists).
  virtual MainWindow* find(std::string_view label) = 0;
  // The labels of the windows that exist now.
  virtual std::vector<std::string> labels() = 0;
  // Builds the window; fails while a window with that label exists.
  virtual WindowStatus create(const WindowRequest& request) = 0;
};

}  // namespace corvane::platform::shell
