// SPDX-License-Identifier: MIT
#include "instances/lifecycle.hpp"

#include <utility>

#include "corvane/instances/duplicate.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/store.hpp"
#include "instances/host.hpp"
#include "lib/app_handle.hpp"

namespace corvane::app {
namespace {

// The installation pipeline creation and reset hand their background task.
base::Status run_install_pipeline(const instances::Instance& instance, const instances::SharedHost& host,
                                  const base::rt::CancellationToken& cancel,
                                  const std::string& operation_id) {
  return instances::install_instance(instance, host, cancel, operation_id);
}

}  // namespace

base::Result<instances::Instance> fetch_instance(std::string id) {
  return instances::read_instance_by_id(id);
}

base::Result<std::vector<instances::Instance>> list_instances() { return instances::fetch_all_instances(); }

base::Result<instances::Instance> update_instance(std::string id, instances::UpdateInstanceRequest updates) {
  return instances::update_instance(id, updates);
}

base::Result<instances::Instance> create_instance_from_request(instances::CreateInstanceRequest req) {
  return instances::create_instance_with_host(req, app_instance_host(), &run_install_pipeline);
}

base::Result<instances::Instance> reset_instance_version(std::string id, std::string new_version,
                                                         std::string new_loader,
                                                         std::optional<std::string> new_loader_version) {
  return instances::reset_instance_version(app_instance_host(), id, new_version, new_loader,
                                           std::move(new_loader_version), &run_install_pipeline);
}

base::Result<instances::Instance> convert_client_to_server(std::string instance_id,
                                                           std::optional<std::int32_t> port,
                                                           std::optional<bool> keep_original) {
  return instances::convert_to_server(app_instance_host(), instance_id, port, keep_original.value_or(false));
}

base::Result<instances::Instance> convert_server_to_client(std::string instance_id, std::string new_name) {
  return instances::convert_to_client(app_instance_host(), instance_id, new_name);
}

base::Result<instances::Instance> duplicate_instance(std::string instance_id, std::string new_name) {
  return instances::duplicate_instance(instance_id, new_name, *app_instance_host());
}

base::Status delete_instance(std::string id) {
  return instances::delete_instance(app_instance_host(), &stop_registered_child, id);
}

void stop_registered_child(std::string_view instance_id) {
  // Feature tests run without the application's registry.
  if (ChildMap* children = managed_child_map()) {
    instances::stop_registered_child(*children, std::string(instance_id));
  }
}

}  // namespace corvane::app
