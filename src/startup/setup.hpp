// SPDX-License-Identifier: MIT
// The set-up hook: turns an empty process into a working back end (data
// folder, database, logging, secrets, background tasks) before the page loads.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "handle/app_handle.hpp"

namespace corvane::app {

// `$XDG_DATA_HOME/<identifier>`, with `~/.local/share` when the variable is
// unset or not absolute.
std::expected<std::filesystem::path, std::string> resolve_data_dir();

struct SetupOptions {
  std::filesystem::path data_dir;
  // The command line, program path first.
  std::vector<std::string> args;
  // Builds the tray; empty in a run without a desktop.
  std::function<std::expected<void, std::string>()> init_tray;
};

// Hands the libraries the application's roles and its child registry; before
// the bridge takes its first call, since the libraries' commands run on them.
void connect_libraries(ChildMap& children);

// Sends the events of the libraries and of the commands that announce their
// work ("instance-created", "download-progress", ...) to the page through the
// application.
void connect_app_events(AppHandle* app);

// Runs once. An error text ends the start.
std::expected<void, std::string> setup(AppHandle* app, const SetupOptions& options);

// Background work that later subsystems start with the set-up; each runs on
// the worker pool after the database is ready.
void add_setup_task(std::function<void()> task);

// Deletes the ".part" files of the cache folder untouched for a day.
void cleanup_stale_parts();

}  // namespace corvane::app
