// SPDX-License-Identifier: MIT
// The life of an instance: creation with its background installation, the
// version reset, conversion of a server into a client, the partial update and
// deletion.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

inline constexpr std::string_view kInstallOperationPrefix = "instance-install-";
inline constexpr std::string_view kResetOperationPrefix = "instance-reset-";
inline constexpr std::string_view kRepairOperationPrefix = "instance-repair-";

// Installs an instance's Java, game files and loader (the installation
// pipeline), reporting under the operation id and stopping when the token is
// cancelled. The commands pass the real pipeline; tests pass their own.
using InstallPipeline = std::function<base::Status(
    const Instance& instance, const base::rt::CancellationToken& cancel, const std::string& operation_id)>;

// Registers `prefix + id` in the cancellation registry unless an installation,
// reset or repair of the same instance is active. The check and the
// registration happen under one lock, so two of them can't both pass. None
// when another one runs.
std::optional<base::rt::CancellationToken> claim_instance_operation(std::string_view prefix,
                                                                    std::string_view instance_id);

struct CreateInstanceRequest {
  std::string name;
  std::optional<GameType> game_type;
  std::string version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::string instance_type;
  std::optional<std::int32_t> memory_min;
  std::optional<std::int32_t> memory_max;
  std::optional<std::string> java_args;
  std::optional<std::string> game_args;
  std::optional<std::int32_t> port;
  std::optional<std::string> username;
  std::optional<std::string> notes;
};
CORVANE_RECORD(CreateInstanceRequest, "CreateInstanceRequest", field(&CreateInstanceRequest::name, "name"),
               field(&CreateInstanceRequest::game_type, "game_type"),
               field(&CreateInstanceRequest::version, "version"),
               field(&CreateInstanceRequest::loader, "loader"),
               field(&CreateInstanceRequest::loader_version, "loader_version"),
               field(&CreateInstanceRequest::instance_type, "instance_type"),
               field(&CreateInstanceRequest::memory_min, "memory_min"),
               field(&CreateInstanceRequest::memory_max, "memory_max"),
               field(&CreateInstanceRequest::java_args, "java_args"),
               field(&CreateInstanceRequest::game_args, "game_args"),
               field(&CreateInstanceRequest::port, "port"),
               field(&CreateInstanceRequest::username, "username"),
               field(&CreateInstanceRequest::notes, "notes"))

// Makes the folder tree and the row (status installing), announces
// "instance-creating" and "instance-operation-started" and starts the
// installation in the background under "instance-install-{id}". Returns the
// new record at once.
base::Result<Instance> create_instance(const CreateInstanceRequest& request,
                                       std::shared_ptr<base::events::EventSink> events,
                                       InstallPipeline pipeline);

// The background task of a creation: runs the pipeline and records its
// outcome (stopped and "instance-created"; error and "instance-creation-failed";
// after a cancellation the instance removed and "instance-removed").
void run_background_installation(std::string operation_id, Instance instance, base::events::EventSink& events,
                                 base::rt::CancellationToken cancel, InstallPipeline pipeline);

// Moves an instance to another game version and loader, keeping the player's
// files, and reinstalls it in the background under "instance-reset-{id}".
base::Result<Instance> reset_instance_version(std::shared_ptr<base::events::EventSink> events,
                                              std::string_view id, std::string_view new_version,
                                              std::string_view new_loader,
                                              std::optional<std::string> new_loader_version,
                                              InstallPipeline pipeline);

// The entries a version reset keeps, in copy order.
inline constexpr std::string_view RESET_KEEP_ENTRIES[] = {
    "options.txt", "servers.dat", "saves",         "resourcepacks",  "shaderpacks",
    "screenshots", "schematics",  "XaeroWorldMap", "XaeroWaypoints", "journeymap"};
inline constexpr std::string_view kResetCopyName = ".user_backup_temp";

// Turns a client instance into a dedicated server: in place, or in copy mode
// as a new instance "<name> (Server)" beside the client. The server files,
// the loader's server, eula.txt and server.properties (each only when
// missing) are put into the folder and the client-only mods switched off.
// `port` defaults to 25565; the RCON port is the next one.
struct ServerConversionRoles {
  base::events::EventSink& events;
  Downloads& downloads;
  ServerClientMods& client_mods;
};
base::Result<Instance> convert_to_server(const ServerConversionRoles& roles, std::string_view id,
                                         std::optional<std::int32_t> port, bool copy_mode);

// Makes a new client instance from a server instance, beside it.
base::Result<Instance> convert_to_client(base::events::EventSink& events, std::string_view id,
                                         std::string_view new_name);

using base::codec::Clearable;

struct UpdateInstanceRequest {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> loader;
  Clearable<std::string> loader_version;
  Clearable<std::string> java_path;
  std::optional<std::int64_t> memory_min;
  std::optional<std::int64_t> memory_max;
  Clearable<std::string> java_args;
  Clearable<std::string> game_args;
  std::optional<std::int64_t> port;
  Clearable<std::string> username;
  Clearable<std::string> notes;
  std::optional<bool> auto_restart;
  Clearable<bool> backup_enabled;
  std::optional<bool> isolated_settings;
  std::optional<std::string> launch_hooks;
};

// Read from a command argument in its object form or its array of 16 fields.
CORVANE_RECORD(UpdateInstanceRequest, "UpdateInstanceRequest", field(&UpdateInstanceRequest::name, "name"),
               field(&UpdateInstanceRequest::version, "version"),
               field(&UpdateInstanceRequest::loader, "loader"),
               field(&UpdateInstanceRequest::loader_version, "loader_version"),
               field(&UpdateInstanceRequest::java_path, "java_path"),
               field(&UpdateInstanceRequest::memory_min, "memory_min"),
               field(&UpdateInstanceRequest::memory_max, "memory_max"),
               field(&UpdateInstanceRequest::java_args, "java_args"),
               field(&UpdateInstanceRequest::game_args, "game_args"),
               field(&UpdateInstanceRequest::port, "port"),
               field(&UpdateInstanceRequest::username, "username"),
               field(&UpdateInstanceRequest::notes, "notes"),
               field(&UpdateInstanceRequest::auto_restart, "auto_restart"),
               field(&UpdateInstanceRequest::backup_enabled, "backup_enabled"),
               field(&UpdateInstanceRequest::isolated_settings, "isolated_settings"),
               field(&UpdateInstanceRequest::launch_hooks, "launch_hooks"))

// Writes the fields the request carries (and `updated_at`), then re-reads the instance.
base::Result<Instance> update_instance(std::string_view id, const UpdateInstanceRequest& updates);

// Stops and removes an instance: its operations, its process, its rows and its
// folder. Only a folder directly inside the instances folder is removed; a row
// that names any other folder is refused before anything is deleted.
// `stop_child` ends the instance's running game or server process, if any;
// the server's console is let go.
base::Status delete_instance(ServerConsole& console, const std::function<void(std::string_view)>& stop_child,
                             std::string_view id);

}  // namespace corvane::instances
