// SPDX-License-Identifier: MIT
#include "startup/exit.hpp"

#include <future>
#include <mutex>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/updates/launch_request.hpp"
#include "handle/app_handle.hpp"
#include "startup/tray.hpp"

namespace corvane::app {
namespace {

namespace log = base::log;
constexpr std::string_view kTarget = "corvane_lib";

HookList& shutdown_work() {
  static HookList work;
  return work;
}

}  // namespace

void add_shutdown_work(std::function<void()> work) { shutdown_work().add(std::move(work)); }

bool on_exit_requested(bool has_exit_code) {
  auto& flags = window_flags();
  // A window hidden or closed for a running game must not take the program
  // down with it: the game is still watched from here.
  const bool away_for_game = flags.hidden_for_game.load() || flags.closed_for_game.load();
  if (!has_exit_code && away_for_game && flags.running_games.load() > 0) {
    log::info(kTarget, "Window closed for the game: keep watching it in background");
    return true;
  }
  log::info(kTarget, "Exit requested");
  return false;
}

void run_exit_sequence(std::chrono::milliseconds limit) {
  log::info(kTarget, "Application exiting, cleaning up...");
  auto children = child_map().drain();
  if (!children.empty()) {
    log::info(kTarget, "Detaching {}: running game process(es) on exit (they will keep running)",
              children.size());
    // Dropping the registry's handle leaves the process running; the game
    // is adopted again at the next start.
    for (const auto& [id, game] : children) log::info(kTarget, "Detached child for instance {}", id);
  }
  auto steps = shutdown_work().snapshot();
  // The work runs on the worker pool; a step that hangs is left behind when
  // the limit runs out and ends with the process.
  auto done = base::rt::spawn([steps = std::move(steps)] {
    for (const auto& step : steps) step();
  });
  if (done.wait_for(limit) != std::future_status::ready) {
    log::warn(kTarget, "P2P cleanup timed out, forcing exit...");
  }
  log::info(kTarget, "Cleanup complete, exiting...");
  // No page listens any more: launch requests arriving now wait in the queue.
  updates::mark_interface_gone();
}

void on_window_destroyed(std::string_view label) {
  if (label == platform::shell::kMainWindow) updates::mark_interface_gone();
}

}  // namespace corvane::app
