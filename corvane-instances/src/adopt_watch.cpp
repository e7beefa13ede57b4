// SPDX-License-Identifier: MIT
#include "corvane/instances/adopt_watch.hpp"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/generation.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/status.hpp"

namespace corvane::instances {
namespace {

namespace log = base::log;
constexpr std::string_view kTarget = kExecutionLogTarget;

void watch_loop(GameWatchRoles roles, AdoptedSession session, std::optional<std::int64_t> play_session,
                std::uint64_t generation, std::unique_ptr<GameSessionGuard> guard,
                std::chrono::milliseconds poll) {
  ::pthread_setname_np(::pthread_self(), "adopted-game-wa");  // the kernel keeps 15 characters
  log::info(kTarget, "Watching adopted process {} of instance {}", session.pid, session.id);
  while (is_process_alive(session.pid)) std::this_thread::sleep_for(poll);
  const auto ended_at = std::chrono::steady_clock::now();
  log::info(kTarget, "Adopted process {} of instance {} has exited", session.pid, session.id);
  const bool stopped = launch_generations().take_stop_request(session.id, generation);
  if (play_session) {
    end_playtime_session(*roles.events, *play_session, stopped ? PlayOutcome::Stopped : PlayOutcome::Exited,
                         ended_at);
  }
  if (!launch_generations().is_current_launch(session.id, generation)) return;
  auto dir = base::instance_dir(session.id);
  if (session.is_client) {
    roles.session->clear_now_playing(session.id);
    if (dir) detach_packs_after_game(*dir);
  } else {
    roles.console->mark_server_stopped_blocking(session.id);
  }
  if (dir) sync_game_settings_back(*roles.game_options, session.id, *dir);
  if (auto conn = db::get_pooled_conn()) {
    (void)change_instance_status(**conn, session.id,
                                 {.status = "stopped",
                                  .only_from = {"running", "starting", "stopping", "restarting"},
                                  .pid = cleared<std::uint32_t>()});
  }
  emit_status(*roles.events, session.id, "stopped");
  guard.reset();  // the last game's guard may end the application
}

}  // namespace

void watch_adopted_process(const GameWatchRoles& roles, AdoptedSession session,
                           std::optional<std::int64_t> play_session, std::chrono::milliseconds poll) {
  const std::uint64_t generation = launch_generations().register_launch(session.id);
  std::unique_ptr<GameSessionGuard> guard;
  if (session.is_client) guard = roles.session->game_session_guard();
  try {
    std::thread(watch_loop, roles, std::move(session), play_session, generation, std::move(guard), poll)
        .detach();
  } catch (const std::system_error& e) {
    log::warn(kTarget, "Не удалось поставить наблюдателя за адоптированным процессом: {}", e.what());
  }
}

}  // namespace corvane::instances
