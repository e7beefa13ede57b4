// SPDX-License-Identifier: MIT
#include "instances/launch.hpp"

#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/instances/launch.hpp"
#include "instances/host.hpp"

namespace corvane::app {

namespace inst = corvane::instances;

base::Status start_instance(std::string id) {
  return inst::launch_instance(std::move(id), app_instance_host(), inst::game_processes());
}

base::Status relaunch_instance(std::string id) {
  auto host = app_instance_host();
  base::log::info(inst::kExecutionLogTarget, "Relaunching instance {}", id);
  auto stopped = inst::kill_instance_process(id, inst::game_processes(), *host);
  if (stopped) {
    base::log::info(inst::kExecutionLogTarget, "Stopped instance {} for relaunch", id);
  } else if (stopped.error().kind == base::LauncherError::instance_not_running().kind) {
    base::log::info(inst::kExecutionLogTarget, "Instance {} was not running, proceeding to start", id);
  } else {
    base::log::warn(inst::kExecutionLogTarget, "Stop failed during relaunch for {}: {} — продолжаем со start",
                    id, stopped.error().display());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return inst::launch_instance(std::move(id), host, inst::game_processes());
}

base::Status stop_instance(std::string id) {
  return inst::kill_instance_process(id, inst::game_processes(), *app_instance_host());
}

base::Status graceful_stop_server(std::string id) {
  return inst::graceful_stop_server(id, inst::game_processes(), *app_instance_host());
}

}  // namespace corvane::app
