// SPDX-License-Identifier: MIT
// The application as the back end's code sees it: events to the page, the
// main window, the exit, and the one piece of managed state, the registry of
// running child processes.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/instances/child_registry.hpp"
#include "corvane/platform/shell/window.hpp"

namespace corvane::app {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends one event, its payload as JSON text, to every window of the page.
  virtual std::expected<void, std::string> emit(std::string_view event, std::string payload_json) = 0;
  // The main window; null when the program runs without windows.
  virtual platform::shell::MainWindow* main_window() = 0;
  // Asks the event loop to end with this exit code (it goes through the exit path).
  virtual void exit(int code) = 0;
};

// Stored once by the set-up; read by code that is handed no application
// (the log forwarder, launch requests). Null before the set-up.
void set_app_handle(AppHandle* handle);
AppHandle* app_handle();

// The child-process registry: instance id to its running game or server. One
// per application, created before the application runs; the launch, the stops
// and the deletion of an instance share it with the exit.
using ChildMap = instances::ChildRegistry;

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
