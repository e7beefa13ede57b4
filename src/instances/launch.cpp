// SPDX-License-Identifier: MIT
#include "instances/launch.hpp"

#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/instances/adopt_watch.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/utilities.hpp"
#include "instances/host.hpp"
#include "lib/app_handle.hpp"

namespace corvane::app {

namespace inst = corvane::instances;

base::Status start_instance(std::string id) {
  return inst::launch_instance(std::move(id), app_instance_host(), child_map());
}

base::Status relaunch_instance(std::string id) {
  auto host = app_instance_host();
  base::log::info(inst::kExecutionLogTarget, "Relaunching instance {}", id);
  auto stopped = inst::kill_instance_process(id, child_map(), host);
  if (stopped) {
    base::log::info(inst::kExecutionLogTarget, "Stopped instance {} for relaunch", id);
  } else if (stopped.error().kind == base::LauncherError::instance_not_running().kind) {
    base::log::info(inst::kExecutionLogTarget, "Instance {} was not running, proceeding to start", id);
  } else {
    base::log::warn(inst::kExecutionLogTarget, "Stop failed during relaunch for {}: {} — продолжаем со start",
                    id, stopped.error().display());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return inst::launch_instance(std::move(id), host, child_map());
}

base::Status stop_instance(std::string id) {
  return inst::kill_instance_process(id, child_map(), app_instance_host());
}

base::Status force_kill_server(std::string id) {
  return inst::force_kill_server_process(id, child_map(), app_instance_host());
}

std::expected<void, std::string> graceful_stop_server(std::string id) {
  return inst::graceful_stop_server(id, *app_instance_host());
}

void watch_adopted_games() {
  auto adopted = inst::adopt_running_sessions();
  if (!adopted) {
    base::log::warn(inst::kExecutionLogTarget, "Failed to cleanup dead processes: {}",
                    adopted.error().display());
    return;
  }
  std::vector<inst::RunningGame> running;
  for (const auto& session : *adopted) running.push_back({session.id, session.name});
  auto recovered = inst::recover_play_sessions(running);
  if (!recovered) {
    base::log::warn(inst::kExecutionLogTarget, "Не удалось восстановить сессии игры: {}",
                    recovered.error().display());
    recovered = inst::PlaySessionRecovery{};
  }
  if (recovered->closed > 0) {
    base::log::info(inst::kExecutionLogTarget, "Закрыто брошенных сессий игры: {}", recovered->closed);
  }
  auto host = app_instance_host();
  for (auto& session : *adopted) {
    std::optional<std::int64_t> play_session;
    if (auto it = recovered->adopted.find(session.id); it != recovered->adopted.end())
      play_session = it->second;
    inst::watch_adopted_process(host, std::move(session), play_session);
  }
}

}  // namespace corvane::app
