// SPDX-License-Identifier: MIT
// The program's main window as the back end drives it. A desktop run backs it
// with a WebKitGTK window; a headless run has none.
#pragma once

#include <expected>
#include <string>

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

}  // namespace corvane::platform::shell
