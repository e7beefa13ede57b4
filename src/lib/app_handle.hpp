// SPDX-License-Identifier: MIT
// The application as the back end's code sees it: events to the page, the
// main window, the exit, and the one piece of managed state, the registry of
// running child processes.
#pragma once

#include <sys/types.h>

#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/platform/shell/window.hpp"

namespace corvane::app {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends one event to every window of the page.
  virtual std::expected<void, std::string> emit(std::string_view event, const nlohmann::json& payload) = 0;
  // The main window; null when the program runs without windows.
  virtual platform::shell::MainWindow* main_window() = 0;
  // Asks the event loop to end with this exit code (it goes through the exit path).
  virtual void exit(int code) = 0;
};

// Stored once by the set-up; read by code that is handed no application
// (the log forwarder, launch requests). Null before the set-up.
void set_app_handle(AppHandle* handle);
AppHandle* app_handle();

// A running game or server the program started: its process id and the pipe
// ends the program holds.
struct ChildProcess {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;

  // Closes the pipe ends without touching the process, which keeps running.
  void release();
};

// The child-process registry: instance id to its running child. One per
// application, created before the application runs.
class ChildMap {
 public:
  ChildMap() = default;
  ChildMap(const ChildMap&) = delete;
  ChildMap& operator=(const ChildMap&) = delete;

  void insert(std::string id, ChildProcess child);
  // The child of the id, taken out of the registry.
  std::optional<ChildProcess> take(std::string_view id);
  bool contains(std::string_view id) const;
  std::size_t size() const;
  // Takes every entry out, in id order.
  std::vector<std::pair<std::string, ChildProcess>> drain();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ChildProcess, std::less<>> children_;
};

// Work that subsystems register at start for the program to run at a fixed
// point (after the set-up, at the exit).
class HookList {
 public:
  void add(std::function<void()> hook);
  std::vector<std::function<void()>> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> hooks_;
};

// The application's registry. Registering it twice is a programming error.
void manage_child_map(ChildMap* map);
ChildMap& child_map();
// The registry when the run has registered one; null before that (code that
// runs without the application, such as a feature's own tests).
ChildMap* managed_child_map();

}  // namespace corvane::app
