// SPDX-License-Identifier: MIT
// The interface commands of instances, and what their bodies run with: the
// roles the application plays for this library and its registry of running
// games and servers, both handed over once at start-up.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "corvane/base/command/row.hpp"
#include "corvane/base/error.hpp"
#include "corvane/instances/child_registry.hpp"
#include "corvane/instances/file_utils.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

// Every role the application plays for this library.
struct Roles : LaunchRoles {
  std::shared_ptr<ServerClientMods> client_mods;
};

// The roles and the registry the command bodies use from now on; the registry
// outlives every command. A later call replaces both (tests bring their own).
void init(Roles roles, ChildRegistry& children);

// The interface commands of instances.
std::span<const base::command::CommandRow> command_rows();

// Adopts the games still running from an earlier run, settles the play
// sessions the earlier run left open and follows each game to its end; for
// the set-up.
void watch_adopted_games();

namespace commands {

// The desktop's opener as the platform layer provides it.
Opener desktop_opener();

// The current picture's path as a JSON string, or JSON null when there is none.
base::Result<nlohmann::json> get_instance_image(std::string id);

base::Status open_instance_folder(std::string id, std::optional<std::string> subfolder);
base::Status open_folder_in_vscode(std::string instance_id);
base::Status open_file_in_vscode(std::string instance_id, std::string relative_path);
base::Status open_file_in_editor(std::string instance_id, std::string relative_path);
base::Status reveal_instance_file(std::string instance_id, std::string relative_path);

// Creates the instance and starts its installation in the background through
// the installation pipeline; answers the new record at once.
base::Result<Instance> create_instance(CreateInstanceRequest req);
// Moves the instance to another version and loader and reinstalls it in the
// background.
base::Result<Instance> reset_instance_version(std::string id, std::string new_version, std::string new_loader,
                                              std::optional<std::string> new_loader_version);
// A client instance turned into a dedicated server, in place or (keeping the
// original) as a new instance beside it.
base::Result<Instance> convert_client_to_server(std::string instance_id, std::optional<std::int32_t> port,
                                                std::optional<bool> keep_original);
// A new client instance made from a server instance.
base::Result<Instance> convert_server_to_client(std::string instance_id, std::string new_name);
// A full copy under a new id and name.
base::Result<Instance> duplicate_instance(std::string instance_id, std::string new_name);
// Cancels the instance's operations, ends its registered game or server
// process, deletes its rows and then its folder.
base::Status delete_instance(std::string id);
// Starts the repair of the instance and answers before any check is made. An
// instance whose game or server is in the child registry is refused.
base::Status repair_instance(std::string id);
// Cancels and forgets the operation registered under the id and announces
// "operation-cancelled"; false when none was.
bool cancel_operation(std::string operation_id);
// Downloads the latest runtime of the major (also when one is installed) with
// progress as "download-progress"; answers the java executable's path.
base::Result<std::string> install_java(std::uint32_t version);

base::Status start_instance(std::string id);
// Stops what runs for the instance, waits half a second and starts it again.
base::Status relaunch_instance(std::string id);
base::Status stop_instance(std::string id);
base::Status force_kill_server(std::string id);
// A failure is answered as the console's plain text.
std::expected<void, std::string> graceful_stop_server(std::string id);

}  // namespace commands
}  // namespace corvane::instances
