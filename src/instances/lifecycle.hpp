// SPDX-License-Identifier: MIT
// The application's side of the instance lifecycle: the loaders its own
// modules call and the bodies of the instance commands, which reach the
// instances component through the application's host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::app {

// One instance by id (InstanceNotFound when there is none or it can't be read).
base::Result<instances::Instance> fetch_instance(std::string id);
// Every instance, newest first.
base::Result<std::vector<instances::Instance>> list_instances();
// Writes the fields `updates` carries and answers the re-read instance.
base::Result<instances::Instance> update_instance(std::string id, instances::UpdateInstanceRequest updates);

// Creates the instance and starts its installation in the background through
// the installation pipeline; answers the new record at once.
base::Result<instances::Instance> create_instance_from_request(instances::CreateInstanceRequest req);
// Moves the instance to another version and loader and reinstalls it in the
// background.
base::Result<instances::Instance> reset_instance_version(std::string id, std::string new_version,
                                                         std::string new_loader,
                                                         std::optional<std::string> new_loader_version);
// A client instance turned into a dedicated server, in place or (keeping the
// original) as a new instance beside it.
base::Result<instances::Instance> convert_client_to_server(std::string instance_id,
                                                           std::optional<std::int32_t> port,
                                                           std::optional<bool> keep_original);
// A new client instance made from a server instance.
base::Result<instances::Instance> convert_server_to_client(std::string instance_id, std::string new_name);
// The body of `duplicate_instance`: a full copy under a new id and name,
// announced through the application's host.
base::Result<instances::Instance> duplicate_instance(std::string instance_id, std::string new_name);
// Cancels the instance's operations, ends its registered game or server
// process, deletes its rows and then its folder.
base::Status delete_instance(std::string id);

// Takes the instance's process out of the child registry, ends it and waits
// for it; nothing when none is registered.
void stop_registered_child(std::string_view instance_id);

}  // namespace corvane::app
