// SPDX-License-Identifier: MIT
// The command table: one row per interface command, with its mode and its
// handler. A command gets its row when its body is built; keep the rows sorted
// by name.
#include "corvane/instances/commands.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "corvane/game/java_commands.hpp"
#include "corvane/instances/file_utils.hpp"
#include "corvane/instances/groups.hpp"
#include "corvane/instances/images.hpp"
#include "instances/lifecycle.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"
#include "paths/background.hpp"
#include "paths/launcher_logs.hpp"
#include "paths/orphans.hpp"
#include "paths/storage.hpp"
#include "utils/stat_files.hpp"

namespace corvane::app {
namespace {

using std::string;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
namespace game = corvane::game;
namespace inst = corvane::instances;

constexpr std::array kCommands = {
    CommandEntry{"add_custom_java", Mode::Task, &handler<&game::add_custom_java, Param<"path", string>>},
    CommandEntry{"check_java_compatibility_for_path", Mode::Task,
                 &handler<&game::check_java_compatibility_for_path, Param<"javaPath", string>,
                          Param<"minecraftVersion", string>>},
    CommandEntry{"clear_cache", Mode::Task, &handler<&clear_cache>},
    CommandEntry{"clear_logs", Mode::Task, &handler<&clear_logs>},
    CommandEntry{"copy_background_image", Mode::Task,
                 &handler<&copy_background_image, Param<"sourcePath", string>>},
    CommandEntry{"create_instance_group", Mode::Task,
                 &handler<&inst::create_instance_group, Param<"name", string>>},
    CommandEntry{"delete_all_orphaned_folders", Mode::Task, &handler<&delete_all_orphaned_folders>},
    CommandEntry{"delete_background_image", Mode::Task, &handler<&delete_background_image>},
    CommandEntry{"delete_instance_group", Mode::Task,
                 &handler<&inst::delete_instance_group, Param<"id", string>>},
    CommandEntry{
        "delete_instance_screenshot", Mode::Task,
        &handler<&inst::delete_instance_screenshot, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"delete_orphaned_folder", Mode::Task,
                 &handler<&delete_orphaned_folder, Param<"path", string>>},
    CommandEntry{"fetch_minecraft_versions", Mode::Task, &handler<&game::fetch_minecraft_versions>},
    CommandEntry{"get_app_paths", Mode::Task, &handler<&get_app_paths>},
    CommandEntry{"get_background_image_base64", Mode::Task, &handler<&get_background_image_base64>},
    CommandEntry{"get_background_image_path", Mode::Task, &handler<&get_background_image_path>},
    CommandEntry{"get_current_log_path", Mode::Task, &handler<&get_current_log_path>},
    CommandEntry{
        "get_firewall_explanation", Mode::Inline,
        &handler<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>},
    CommandEntry{"get_installed_java_major_versions", Mode::Inline,
                 &handler<&game::get_installed_java_major_versions>},
    CommandEntry{"get_instance", Mode::Task, &handler<&fetch_instance, Param<"id", string>>},
    CommandEntry{"get_instance_image", Mode::Task,
                 &handler<&inst::commands::get_instance_image, Param<"id", string>>},
    CommandEntry{"get_java_for_version", Mode::Inline,
                 &handler<&game::get_java_for_version, Param<"majorVersion", uint32_t>>},
    CommandEntry{"get_orphaned_folders", Mode::Task, &handler<&get_orphaned_folders>},
    CommandEntry{"get_spark_privacy_warning", Mode::Inline, &handler<&get_spark_privacy_warning>},
    CommandEntry{"get_storage_info", Mode::Task, &handler<&get_storage_info>},
    CommandEntry{"get_supported_games", Mode::Inline, &handler<&get_supported_games>},
    CommandEntry{"list_instance_groups", Mode::Task, &handler<&inst::list_instance_groups>},
    CommandEntry{"list_instance_screenshots", Mode::Task,
                 &handler<&inst::list_instance_screenshots, Param<"instanceId", string>>},
    CommandEntry{"list_instances", Mode::Task, &handler<&list_instances>},
    CommandEntry{"list_java_installations", Mode::Task, &handler<&game::list_java_installations>},
    CommandEntry{"open_app_folder", Mode::Task, &handler<&open_app_folder, Param<"folderType", string>>},
    CommandEntry{"open_file_in_editor", Mode::Task,
                 &handler<&inst::commands::open_file_in_editor, Param<"instanceId", string>,
                          Param<"relativePath", string>>},
    CommandEntry{"open_file_in_vscode", Mode::Task,
                 &handler<&inst::commands::open_file_in_vscode, Param<"instanceId", string>,
                          Param<"relativePath", string>>},
    CommandEntry{"open_folder_in_vscode", Mode::Task,
                 &handler<&inst::commands::open_folder_in_vscode, Param<"instanceId", string>>},
    CommandEntry{"open_instance_folder", Mode::Task,
                 &handler<&inst::commands::open_instance_folder, Param<"id", string>,
                          Param<"subfolder", std::optional<string>>>},
    CommandEntry{"read_launcher_logs", Mode::Task,
                 &handler<&read_launcher_logs, Param<"lines", std::optional<uint64_t>>>},
    CommandEntry{"remove_instance_image", Mode::Task,
                 &handler<&inst::remove_instance_image, Param<"id", string>>},
    CommandEntry{"rename_instance_group", Mode::Task,
                 &handler<&inst::rename_instance_group, Param<"id", string>, Param<"name", string>>},
    CommandEntry{"reveal_instance_file", Mode::Task,
                 &handler<&inst::commands::reveal_instance_file, Param<"instanceId", string>,
                          Param<"relativePath", string>>},
    CommandEntry{"scan_system_java", Mode::Task, &handler<&game::scan_system_java>},
    CommandEntry{
        "set_active_java", Mode::Inline,
        &handler<&game::set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>},
    CommandEntry{"set_instance_group_membership", Mode::Task,
                 &handler<&inst::set_instance_group_membership, Param<"groupId", string>,
                          Param<"instanceId", string>, Param<"member", bool>>},
    CommandEntry{"set_instance_image", Mode::Task,
                 &handler<&inst::set_instance_image, Param<"id", string>, Param<"imagePath", string>>},
    CommandEntry{"stat_files_batch", Mode::Task,
                 &handler<&stat_files_batch, Param<"paths", std::vector<string>>>},
    CommandEntry{
        "tail_launcher_logs", Mode::Task,
        &handler<&tail_launcher_logs, Param<"fromLine", uint64_t>, Param<"limit", std::optional<uint64_t>>>},
    CommandEntry{
        "update_instance", Mode::Task,
        &handler<&update_instance, Param<"id", string>, Param<"updates", inst::UpdateInstanceRequest>>},
    CommandEntry{"validate_java_path", Mode::Task,
                 &handler<&game::validate_java_path, Param<"path", string>>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace corvane::app
