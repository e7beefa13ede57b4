// SPDX-License-Identifier: MIT
#include "instances/roles.hpp"
#include "server/console.hpp"
#include "server/metrics.hpp"
#include "server/rcon.hpp"

namespace corvane::app {

void AppServerConsole::handle_server_output(std::string instance_id, std::string line) {
  server::handle_server_output(instance_id, line);
}
void AppServerConsole::register_server(std::string instance_id) {
  server::get_or_create_console(instance_id);
}
void AppServerConsole::register_server_stdin(std::string instance_id, instances::ServerStdin stdin_handle) {
  server::register_stdin(instance_id, std::move(stdin_handle));
}
void AppServerConsole::mark_server_stopped_blocking(const std::string& instance_id) {
  server::mark_stopped_blocking(instance_id);
}
void AppServerConsole::unregister_server(std::string instance_id) { server::unregister_console(instance_id); }

instances::CommandOutcome AppServerConsole::send_server_command(std::string instance_id,
                                                                std::string command) {
  // The reply of an RCON command stays in the console; the caller only learns the way and the outcome.
  server::CommandResult sent = server::send_command(instance_id, command);
  return {std::move(sent.method), std::move(sent.error), sent.success};
}

void AppServerConsole::start_server_metrics(std::string instance_id, std::uint32_t pid) {
  server::start_metrics_collection(std::move(instance_id), pid);
}
void AppServerConsole::collect_server_metrics(std::string instance_id) {
  server::collect_server_metrics(std::move(instance_id));
}
void AppServerConsole::stop_server_metrics(std::string instance_id) {
  server::stop_metrics_collection(std::move(instance_id));
}
void AppServerConsole::disconnect_rcon(std::string instance_id) { server::rcon_auto_disconnect(instance_id); }

}  // namespace corvane::app
