// SPDX-License-Identifier: MIT
// The bodies of the commands that start, restart and stop games, and the
// watchers of the games an earlier run of the launcher left running.
#include <thread>

#include "command_state.hpp"
#include "corvane/base/log.hpp"
#include "corvane/instances/adopt_watch.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/utilities.hpp"

namespace corvane::instances {

namespace commands {

base::Status start_instance(std::string id) {
  const CommandState state = command_state();
  return launch_instance(std::move(id), state.roles, *state.children);
}

base::Status relaunch_instance(std::string id) {
  const CommandState state = command_state();
  base::log::info(kExecutionLogTarget, "Relaunching instance {}", id);
  auto stopped = kill_instance_process(id, *state.children, *state.roles.events, *state.roles.console);
  if (stopped) {
    base::log::info(kExecutionLogTarget, "Stopped instance {} for relaunch", id);
  } else if (stopped.error().kind == base::LauncherError::instance_not_running().kind) {
    base::log::info(kExecutionLogTarget, "Instance {} was not running, proceeding to start", id);
  } else {
    base::log::warn(kExecutionLogTarget, "Stop failed during relaunch for {}: {} — продолжаем со start", id,
                    stopped.error().display());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return launch_instance(std::move(id), state.roles, *state.children);
}

base::Status stop_instance(std::string id) {
  const CommandState state = command_state();
  return kill_instance_process(id, *state.children, *state.roles.events, *state.roles.console);
}

base::Status force_kill_server(std::string id) {
  const CommandState state = command_state();
  return force_kill_server_process(id, *state.children, *state.roles.events, state.roles.console,
                                   *state.roles.pool);
}

std::expected<void, std::string> graceful_stop_server(std::string id) {
  const Roles roles = command_state().roles;
  return instances::graceful_stop_server(id, *roles.events, *roles.console);
}

}  // namespace commands

void watch_adopted_games() {
  auto adopted = adopt_running_sessions();
  if (!adopted) {
    base::log::warn(kExecutionLogTarget, "Failed to cleanup dead processes: {}", adopted.error().display());
    return;
  }
  std::vector<RunningGame> running;
  for (const auto& session : *adopted) running.push_back({session.id, session.name});
  auto recovered = recover_play_sessions(running);
  if (!recovered) {
    base::log::warn(kExecutionLogTarget, "Не удалось восстановить сессии игры: {}",
                    recovered.error().display());
    recovered = PlaySessionRecovery{};
  }
  if (recovered->closed > 0) {
    base::log::info(kExecutionLogTarget, "Закрыто брошенных сессий игры: {}", recovered->closed);
  }
  const Roles roles = command_state().roles;
  for (auto& session : *adopted) {
    std::optional<std::int64_t> play_session;
    if (auto it = recovered->adopted.find(session.id); it != recovered->adopted.end())
      play_session = it->second;
    watch_adopted_process(roles, std::move(session), play_session);
  }
}

}  // namespace corvane::instances
