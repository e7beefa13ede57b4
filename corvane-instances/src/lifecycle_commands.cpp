// SPDX-License-Identifier: MIT
// The bodies of the commands that create, change, copy, convert, repair and
// delete instances, on the roles and registry the application handed over.
#include <utility>

#include "command_state.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/game/java_commands.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/instances/duplicate.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/repair.hpp"

namespace corvane::instances::commands {
namespace {

// The installation pipeline creation and reset hand their background task.
InstallPipeline install_pipeline(const Roles& roles) {
  return [events = roles.events, downloads = roles.downloads](const Instance& instance,
                                                              const base::rt::CancellationToken& cancel,
                                                              const std::string& operation_id) {
    return install_instance(instance, *events, *downloads, cancel, operation_id);
  };
}

// Takes the instance's process out of the registry, ends it and waits for it;
// nothing when none is registered.
void stop_registered_child(std::string_view instance_id) {
  if (ChildRegistry* children = command_state().children) {
    instances::stop_registered_child(*children, std::string(instance_id));
  }
}

}  // namespace

base::Result<Instance> create_instance(CreateInstanceRequest req) {
  const Roles roles = command_state().roles;
  return instances::create_instance(req, roles.events, install_pipeline(roles));
}

base::Result<Instance> reset_instance_version(std::string id, std::string new_version, std::string new_loader,
                                              std::optional<std::string> new_loader_version) {
  const Roles roles = command_state().roles;
  return instances::reset_instance_version(roles.events, id, new_version, new_loader,
                                           std::move(new_loader_version), install_pipeline(roles));
}

base::Result<Instance> convert_client_to_server(std::string instance_id, std::optional<std::int32_t> port,
                                                std::optional<bool> keep_original) {
  const Roles roles = command_state().roles;
  return convert_to_server({*roles.events, *roles.downloads, *roles.client_mods}, instance_id, port,
                           keep_original.value_or(false));
}

base::Result<Instance> convert_server_to_client(std::string instance_id, std::string new_name) {
  return convert_to_client(*command_state().roles.events, instance_id, new_name);
}

base::Result<Instance> duplicate_instance(std::string instance_id, std::string new_name) {
  return instances::duplicate_instance(instance_id, new_name, *command_state().roles.events);
}

base::Status delete_instance(std::string id) {
  return instances::delete_instance(*command_state().roles.console, &stop_registered_child, id);
}

base::Status repair_instance(std::string id) {
  const CommandState state = command_state();
  // A game or server the program started is in the child registry until it
  // ends, whatever its row says.
  const ChildRegistry* children = state.children;
  return start_instance_repair(id, {state.roles.events, state.roles.downloads, state.roles.pool},
                               [children](const std::string& instance_id) {
                                 return children != nullptr && children->contains(instance_id);
                               });
}

bool cancel_operation(std::string operation_id) {
  if (!base::cancel_registered_operation(operation_id)) return false;
  base::events::emit<OperationCancelledEvent>(*command_state().roles.events, {operation_id, "cancelled"});
  return true;
}

base::Result<std::string> install_java(std::uint32_t version) {
  auto downloads = command_state().roles.downloads->download_manager();
  if (!downloads) return std::unexpected(std::move(downloads.error()));
  return game::install_java(version, *downloads,
                            game::AdoptiumSource{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}});
}

}  // namespace corvane::instances::commands
