// SPDX-License-Identifier: MIT
// The end of a run: whether closing the last window really ends the program,
// running games let go instead of killed, and the shutdown work bounded.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace corvane::app {

// Work that must run before the process ends (closing sessions, stopping
// network services). Subsystems add theirs when they start.
void add_shutdown_work(std::function<void()> work);

// An exit was asked for. True when it is cancelled: the last window was
// closed (no exit code) while a game runs for which the window was closed.
bool on_exit_requested(bool has_exit_code);

// The exit sequence: detaches the running children and runs the shutdown
// work, waiting for it at most `limit`.
void run_exit_sequence(std::chrono::milliseconds limit = std::chrono::seconds(3));

// A window was destroyed: when it is the main window, launch requests wait
// for the next page again.
void on_window_destroyed(std::string_view label);

}  // namespace corvane::app
