// SPDX-License-Identifier: MIT
#include "corvane/instances/commands.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "command_state.hpp"
#include "corvane/instances/file_utils.hpp"
#include "corvane/instances/games.hpp"
#include "corvane/instances/groups.hpp"
#include "corvane/instances/images.hpp"
#include "corvane/instances/launch_tracker.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/instances/store.hpp"

namespace corvane::instances {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;

constexpr std::array kRows = {
    row<&commands::cancel_operation, Param<"operationId", string>>("cancel_operation", Mode::Inline),
    row<&commands::convert_client_to_server, Param<"instanceId", string>,
        Param<"port", optional<std::int32_t>>, Param<"keepOriginal", optional<bool>>>(
        "convert_client_to_server", Mode::Task),
    row<&commands::convert_server_to_client, Param<"instanceId", string>, Param<"newName", string>>(
        "convert_server_to_client", Mode::Task),
    row<&commands::create_instance, Param<"req", CreateInstanceRequest>>("create_instance", Mode::Task),
    row<&create_instance_group, Param<"name", string>>("create_instance_group", Mode::Task),
    row<&commands::delete_instance, Param<"id", string>>("delete_instance", Mode::Task),
    row<&delete_instance_group, Param<"id", string>>("delete_instance_group", Mode::Task),
    row<&delete_instance_screenshot, Param<"instanceId", string>, Param<"fileName", string>>(
        "delete_instance_screenshot", Mode::Task),
    row<&commands::duplicate_instance, Param<"instanceId", string>, Param<"newName", string>>(
        "duplicate_instance", Mode::Task),
    row<&commands::force_kill_server, Param<"id", string>>("force_kill_server", Mode::Task),
    row<&read_instance_by_id, Param<"id", string>>("get_instance", Mode::Task),
    row<&commands::get_instance_image, Param<"id", string>>("get_instance_image", Mode::Task),
    row<&get_instance_playtime, Param<"instanceId", string>>("get_instance_playtime", Mode::Task),
    row<&get_launch_changes, Param<"instanceId", string>>("get_launch_changes", Mode::Task),
    row<&get_launch_changes_with_snapshot, Param<"instanceId", string>, Param<"snapshotId", string>>(
        "get_launch_changes_with_snapshot", Mode::Task),
    row<&get_playtime_stats>("get_playtime_stats", Mode::Task),
    row<&get_supported_games>("get_supported_games", Mode::Inline),
    row<&commands::graceful_stop_server, Param<"id", string>>("graceful_stop_server", Mode::Task),
    row<&commands::install_java, Param<"version", std::uint32_t>>("install_java", Mode::Task),
    row<&list_instance_groups>("list_instance_groups", Mode::Task),
    row<&list_instance_screenshots, Param<"instanceId", string>>("list_instance_screenshots", Mode::Task),
    row<&fetch_all_instances>("list_instances", Mode::Task),
    row<&commands::open_file_in_editor, Param<"instanceId", string>, Param<"relativePath", string>>(
        "open_file_in_editor", Mode::Task),
    row<&commands::open_file_in_vscode, Param<"instanceId", string>, Param<"relativePath", string>>(
        "open_file_in_vscode", Mode::Task),
    row<&commands::open_folder_in_vscode, Param<"instanceId", string>>("open_folder_in_vscode", Mode::Task),
    row<&commands::open_instance_folder, Param<"id", string>, Param<"subfolder", optional<string>>>(
        "open_instance_folder", Mode::Task),
    row<&commands::relaunch_instance, Param<"id", string>>("relaunch_instance", Mode::Task),
    row<&remove_instance_image, Param<"id", string>>("remove_instance_image", Mode::Task),
    row<&rename_instance_group, Param<"id", string>, Param<"name", string>>("rename_instance_group",
                                                                            Mode::Task),
    row<&commands::repair_instance, Param<"id", string>>("repair_instance", Mode::Task),
    row<&commands::reset_instance_version, Param<"id", string>, Param<"newVersion", string>,
        Param<"newLoader", string>, Param<"newLoaderVersion", optional<string>>>("reset_instance_version",
                                                                                 Mode::Task),
    row<&commands::reveal_instance_file, Param<"instanceId", string>, Param<"relativePath", string>>(
        "reveal_instance_file", Mode::Task),
    row<&set_instance_group_membership, Param<"groupId", string>, Param<"instanceId", string>,
        Param<"member", bool>>("set_instance_group_membership", Mode::Task),
    row<&set_instance_image, Param<"id", string>, Param<"imagePath", string>>("set_instance_image",
                                                                              Mode::Task),
    row<&commands::start_instance, Param<"id", string>>("start_instance", Mode::Task),
    row<&commands::stop_instance, Param<"id", string>>("stop_instance", Mode::Task),
    row<&update_instance, Param<"id", string>, Param<"updates", UpdateInstanceRequest>>("update_instance",
                                                                                        Mode::Task),
};

std::mutex g_state_mutex;
std::optional<CommandState> g_state;

}  // namespace

void init(Roles roles, ChildRegistry& children) {
  std::lock_guard lock(g_state_mutex);
  g_state = CommandState{std::move(roles), &children};
}

CommandState command_state() {
  std::lock_guard lock(g_state_mutex);
  if (!g_state) {
    std::fputs("corvane: an instance command ran before the instances library was given its roles\n", stderr);
    std::abort();
  }
  return *g_state;
}

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::instances
