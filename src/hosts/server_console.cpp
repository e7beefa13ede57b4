// SPDX-License-Identifier: MIT
#include "corvane/server/console.hpp"
#include "corvane/server/metrics.hpp"
#include "corvane/server/rcon.hpp"
#include "hosts/roles.hpp"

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
  return server::outcome_of(server::send_command(instance_id, command));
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
