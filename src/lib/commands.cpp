// SPDX-License-Identifier: MIT
// The command table: one row per interface command, with its mode and its
// handler. A command gets its row when its body is built; keep the rows sorted
// by name.
#include "corvane/instances/commands.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "auth/account_commands.hpp"
#include "auth/commands.hpp"
#include "auth/microsoft.hpp"
#include "corvane/game/java_commands.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/instances/file_utils.hpp"
#include "corvane/instances/groups.hpp"
#include "corvane/instances/images.hpp"
#include "corvane/instances/launch_tracker.hpp"
#include "corvane/instances/playtime.hpp"
#include "instances/host.hpp"
#include "instances/launch.hpp"
#include "instances/lifecycle.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"
#include "lib/links.hpp"
#include "lib/system_info.hpp"
#include "log_analyzer/commands.hpp"
#include "paths/background.hpp"
#include "paths/java_cleanup.hpp"
#include "paths/launcher_logs.hpp"
#include "paths/orphans.hpp"
#include "paths/storage.hpp"
#include "server/client_mod_scan.hpp"
#include "server/client_mods.hpp"
#include "server/console.hpp"
#include "server/metrics.hpp"
#include "server/player_commands.hpp"
#include "server/players_files.hpp"
#include "server/profiles.hpp"
#include "server/rcon.hpp"
#include "settings/commands.hpp"
#include "settings/mirror_settings.hpp"
#include "telemetry/state.hpp"
#include "utils/stat_files.hpp"

namespace corvane::app {
namespace {

using std::int32_t;
using std::int64_t;
using std::optional;
using std::string;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
namespace game = corvane::game;
namespace inst = corvane::instances;
namespace srv = corvane::app::server;

constexpr std::array kCommands = {
    CommandEntry{"add_custom_java", Mode::Task, &handler<&game::add_custom_java, Param<"path", string>>},
    CommandEntry{"add_offline_account", Mode::Task,
                 &handler<&auth::add_offline_account, Param<"username", string>>},
    CommandEntry{
        "analyze_instance_log", Mode::Task,
        &handler<&analyze_instance_log_command, Param<"instanceId", string>, Param<"force", optional<bool>>>},
    CommandEntry{"cancel_operation", Mode::Inline, &handler<&cancel_operation, Param<"operationId", string>>},
    CommandEntry{"check_java_compatibility_for_path", Mode::Task,
                 &handler<&game::check_java_compatibility_for_path, Param<"javaPath", string>,
                          Param<"minecraftVersion", string>>},
    CommandEntry{"cleanup_all_unused_java", Mode::Task, &handler<&cleanup_all_unused_java_command>},
    CommandEntry{"cleanup_java_version", Mode::Task,
                 &handler<&cleanup_java_version_command, Param<"version", string>>},
    CommandEntry{"cleanup_old_reports", Mode::Task, &handler<&cleanup_old_reports_command>},
    CommandEntry{"clear_cache", Mode::Task, &handler<&clear_cache>},
    CommandEntry{"clear_logs", Mode::Task, &handler<&clear_logs>},
    CommandEntry{"clear_server_logs", Mode::Task,
                 &handler<&srv::clear_server_logs, Param<"instanceId", string>>},
    CommandEntry{"collect_server_metrics", Mode::Task,
                 &handler<&srv::collect_server_metrics, Param<"instanceId", string>>},
    CommandEntry{"convert_client_to_server", Mode::Task,
                 &handler<&convert_client_to_server, Param<"instanceId", string>,
                          Param<"port", optional<int32_t>>, Param<"keepOriginal", optional<bool>>>},
    CommandEntry{"convert_server_to_client", Mode::Task,
                 &handler<&convert_server_to_client, Param<"instanceId", string>, Param<"newName", string>>},
    CommandEntry{"copy_background_image", Mode::Task,
                 &handler<&copy_background_image, Param<"sourcePath", string>>},
    CommandEntry{
        "create_error_report", Mode::Task,
        &handler<&create_error_report_command, Param<"errorType", string>, Param<"errorMessage", string>,
                 Param<"stackTrace", optional<string>>, Param<"context", string>>},
    CommandEntry{"create_instance", Mode::Task,
                 &handler<&create_instance_from_request, Param<"req", inst::CreateInstanceRequest>>},
    CommandEntry{"create_instance_group", Mode::Task,
                 &handler<&inst::create_instance_group, Param<"name", string>>},
    CommandEntry{"delete_all_orphaned_folders", Mode::Task, &handler<&delete_all_orphaned_folders>},
    CommandEntry{"delete_auth_token", Mode::Task, &handler<&delete_auth_token_command>},
    CommandEntry{"delete_background_image", Mode::Task, &handler<&delete_background_image>},
    CommandEntry{"delete_error_report", Mode::Task,
                 &handler<&delete_error_report_command, Param<"id", string>>},
    CommandEntry{"delete_instance", Mode::Task, &handler<&delete_instance, Param<"id", string>>},
    CommandEntry{"delete_instance_group", Mode::Task,
                 &handler<&inst::delete_instance_group, Param<"id", string>>},
    CommandEntry{
        "delete_instance_screenshot", Mode::Task,
        &handler<&inst::delete_instance_screenshot, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"delete_orphaned_folder", Mode::Task,
                 &handler<&delete_orphaned_folder, Param<"path", string>>},
    CommandEntry{"delete_rcon_password", Mode::Task,
                 &handler<&delete_rcon_password_command, Param<"instanceId", string>>},
    CommandEntry{"delete_secret", Mode::Task, &handler<&delete_secret_command, Param<"key", string>>},
    CommandEntry{"disable_client_mods_for_server", Mode::Task,
                 &handler<&disable_client_mods_for_server, Param<"instanceId", string>>},
    CommandEntry{"disable_mod_file", Mode::Task,
                 &handler<&disable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"duplicate_instance", Mode::Task,
                 &handler<&duplicate_instance, Param<"instanceId", string>, Param<"newName", string>>},
    CommandEntry{"elyby_login", Mode::Task,
                 &handler<&auth::elyby_login_command, Param<"username", string>, Param<"password", string>,
                          Param<"totpCode", optional<string>>>},
    CommandEntry{"enable_all_disabled_mods", Mode::Task,
                 &handler<&enable_all_disabled_mods, Param<"instanceId", string>>},
    CommandEntry{"enable_mod_file", Mode::Task,
                 &handler<&enable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"fetch_minecraft_versions", Mode::Task, &handler<&game::fetch_minecraft_versions>},
    CommandEntry{"force_kill_server", Mode::Task, &handler<&force_kill_server, Param<"id", string>>},
    CommandEntry{"generate_github_issue_url", Mode::Inline,
                 &handler<&generate_github_issue_url, Param<"reportId", string>>},
    CommandEntry{"get_app_paths", Mode::Task, &handler<&get_app_paths>},
    CommandEntry{"get_auth_token", Mode::Task, &handler<&get_auth_token_command>},
    CommandEntry{"get_background_config", Mode::Inline,
                 &handler<&get_background_config, Param<"bgType", string>>},
    CommandEntry{"get_background_image_base64", Mode::Task, &handler<&get_background_image_base64>},
    CommandEntry{"get_background_image_path", Mode::Task, &handler<&get_background_image_path>},
    CommandEntry{"get_command_history", Mode::Task,
                 &handler<&srv::get_command_history, Param<"instanceId", string>>},
    CommandEntry{"get_current_log_path", Mode::Task, &handler<&get_current_log_path>},
    CommandEntry{"get_default_settings", Mode::Task, &handler<&get_default_settings_command>},
    CommandEntry{"get_disabled_mods_list", Mode::Task,
                 &handler<&get_disabled_mods_list, Param<"instanceId", string>>},
    CommandEntry{"get_error_report", Mode::Task, &handler<&get_error_report_command, Param<"id", string>>},
    CommandEntry{
        "get_firewall_explanation", Mode::Inline,
        &handler<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>},
    CommandEntry{"get_installed_java_major_versions", Mode::Inline,
                 &handler<&game::get_installed_java_major_versions>},
    CommandEntry{"get_instance", Mode::Task, &handler<&fetch_instance, Param<"id", string>>},
    CommandEntry{"get_instance_image", Mode::Task,
                 &handler<&inst::commands::get_instance_image, Param<"id", string>>},
    CommandEntry{"get_instance_playtime", Mode::Task,
                 &handler<&inst::get_instance_playtime, Param<"instanceId", string>>},
    CommandEntry{"get_java_for_version", Mode::Inline,
                 &handler<&game::get_java_for_version, Param<"majorVersion", uint32_t>>},
    CommandEntry{"get_launch_changes", Mode::Task,
                 &handler<&inst::get_launch_changes, Param<"instanceId", string>>},
    CommandEntry{"get_launch_changes_with_snapshot", Mode::Task,
                 &handler<&inst::get_launch_changes_with_snapshot, Param<"instanceId", string>,
                          Param<"snapshotId", string>>},
    CommandEntry{"get_loader_supported_mc_versions", Mode::Task,
                 &handler<&game::get_loader_supported_mc_versions, Param<"loader", string>>},
    CommandEntry{
        "get_loader_versions", Mode::Task,
        &handler<&game::get_loader_versions, Param<"minecraftVersion", string>, Param<"loader", string>>},
    CommandEntry{"get_mirror_settings", Mode::Inline, &handler<&get_mirror_settings>},
    CommandEntry{"get_mod_file_path", Mode::Inline,
                 &handler<&get_mod_file_path, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"get_orphaned_folders", Mode::Task, &handler<&get_orphaned_folders>},
    CommandEntry{"get_player_management", Mode::Task,
                 &handler<&srv::get_player_management, Param<"instanceId", string>>},
    CommandEntry{"get_playtime_stats", Mode::Task, &handler<&inst::get_playtime_stats>},
    CommandEntry{"get_rcon_config", Mode::Task, &handler<&srv::get_rcon_config, Param<"instanceId", string>>},
    CommandEntry{"get_rcon_password", Mode::Task,
                 &handler<&get_rcon_password_command, Param<"instanceId", string>>},
    CommandEntry{"get_secret", Mode::Task, &handler<&get_secret_command, Param<"key", string>>},
    CommandEntry{"get_server_logs", Mode::Task,
                 &handler<&srv::get_server_logs, Param<"instanceId", string>,
                          Param<"sinceTimestamp", optional<int64_t>>, Param<"limit", optional<uint64_t>>>},
    CommandEntry{"get_server_metrics", Mode::Task,
                 &handler<&srv::get_server_metrics, Param<"instanceId", string>>},
    CommandEntry{"get_server_status", Mode::Task,
                 &handler<&srv::get_server_status, Param<"instanceId", string>>},
    CommandEntry{"get_settings", Mode::Task, &handler<&get_settings_command>},
    CommandEntry{"get_shared_resources_breakdown", Mode::Task,
                 &handler<&get_shared_resources_breakdown_command>},
    CommandEntry{"get_spark_privacy_warning", Mode::Inline, &handler<&get_spark_privacy_warning>},
    CommandEntry{"get_storage_backend", Mode::Task, &handler<&get_storage_backend_command>},
    CommandEntry{"get_storage_info", Mode::Task, &handler<&get_storage_info>},
    CommandEntry{"get_supported_games", Mode::Inline, &handler<&get_supported_games>},
    CommandEntry{"get_system_info_command", Mode::Inline, &handler<&get_system_info_command>},
    CommandEntry{"get_total_memory", Mode::Inline, &handler<&get_total_memory>},
    CommandEntry{"get_tps_history", Mode::Task, &handler<&srv::get_tps_history, Param<"instanceId", string>>},
    CommandEntry{"graceful_stop_server", Mode::Task, &handler<&graceful_stop_server, Param<"id", string>>},
    CommandEntry{"has_auth_token", Mode::Task, &handler<&has_auth_token_command>},
    CommandEntry{"has_secret", Mode::Task, &handler<&has_secret_command, Param<"key", string>>},
    CommandEntry{"install_java", Mode::Task, &handler<&install_java, Param<"version", uint32_t>>},
    CommandEntry{
        "ip_ban", Mode::Task,
        &handler<&srv::ip_ban, Param<"instanceId", string>, Param<"ip", string>, Param<"reason", string>>},
    CommandEntry{"ip_unban", Mode::Task,
                 &handler<&srv::ip_unban, Param<"instanceId", string>, Param<"ip", string>>},
    CommandEntry{"is_rcon_connected", Mode::Task,
                 &handler<&srv::is_rcon_connected, Param<"instanceId", string>>},
    CommandEntry{"kick_player", Mode::Task,
                 &handler<&srv::kick_player, Param<"instanceId", string>, Param<"username", string>,
                          Param<"reason", string>>},
    CommandEntry{"link_app", Mode::Task, &handler<&link_app, Param<"url", string>>},
    CommandEntry{"list_accounts", Mode::Task, &handler<&auth::fetch_all_accounts>},
    CommandEntry{"list_error_reports", Mode::Task, &handler<&list_error_reports_command>},
    CommandEntry{"list_instance_groups", Mode::Task, &handler<&inst::list_instance_groups>},
    CommandEntry{"list_instance_screenshots", Mode::Task,
                 &handler<&inst::list_instance_screenshots, Param<"instanceId", string>>},
    CommandEntry{"list_instances", Mode::Task, &handler<&list_instances>},
    CommandEntry{"list_java_installations", Mode::Task, &handler<&game::list_java_installations>},
    CommandEntry{"lookup_player_uuid", Mode::Task,
                 &handler<&srv::lookup_player_uuid, Param<"username", string>>},
    CommandEntry{"mark_mod_as_client_only", Mode::Task,
                 &handler<&mark_mod_as_client_only, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{
        "mark_mod_as_server_compatible", Mode::Task,
        &handler<&mark_mod_as_server_compatible, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"microsoft_login_start", Mode::Task, &handler<&auth::microsoft_login_start>},
    CommandEntry{"migrate_legacy_secrets", Mode::Task, &handler<&migrate_legacy_secrets_command>},
    CommandEntry{"op_add", Mode::Task,
                 &handler<&srv::op_add, Param<"instanceId", string>, Param<"username", string>,
                          Param<"level", std::uint8_t>>},
    CommandEntry{"op_remove", Mode::Task,
                 &handler<&srv::op_remove, Param<"instanceId", string>, Param<"username", string>>},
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
    CommandEntry{"open_link", Mode::Task,
                 &handler<&open_link_command, Param<"url", string>, Param<"inApp", bool>>},
    CommandEntry{"player_ban", Mode::Task,
                 &handler<&srv::player_ban, Param<"instanceId", string>, Param<"username", string>,
                          Param<"reason", string>>},
    CommandEntry{"player_unban", Mode::Task,
                 &handler<&srv::player_unban, Param<"instanceId", string>, Param<"username", string>>},
    CommandEntry{"rcon_get_tps", Mode::Task,
                 &handler<&srv::rcon_get_tps_command, Param<"instanceId", string>>},
    CommandEntry{"rcon_list_players", Mode::Task,
                 &handler<&srv::rcon_list_players_command, Param<"instanceId", string>>},
    CommandEntry{"read_launcher_logs", Mode::Task,
                 &handler<&read_launcher_logs, Param<"lines", std::optional<uint64_t>>>},
    CommandEntry{"relaunch_instance", Mode::Task, &handler<&relaunch_instance, Param<"id", string>>},
    CommandEntry{"release_first_report", Mode::Inline, &handler<&release_first_report>},
    CommandEntry{"remove_account", Mode::Task,
                 &handler<&auth::remove_account_command, Param<"accountId", string>>},
    CommandEntry{"remove_instance_image", Mode::Task,
                 &handler<&inst::remove_instance_image, Param<"id", string>>},
    CommandEntry{"rename_instance_group", Mode::Task,
                 &handler<&inst::rename_instance_group, Param<"id", string>, Param<"name", string>>},
    CommandEntry{"repair_instance", Mode::Task, &handler<&run_instance_repair, Param<"id", string>>},
    CommandEntry{"reset_instance_version", Mode::Task,
                 &handler<&reset_instance_version, Param<"id", string>, Param<"newVersion", string>,
                          Param<"newLoader", string>, Param<"newLoaderVersion", optional<string>>>},
    CommandEntry{"reset_settings", Mode::Task, &handler<&reset_settings_command>},
    CommandEntry{"reveal_instance_file", Mode::Task,
                 &handler<&inst::commands::reveal_instance_file, Param<"instanceId", string>,
                          Param<"relativePath", string>>},
    CommandEntry{"save_settings", Mode::Task, &handler<&save_settings_arg, Param<"settings", Settings>>},
    CommandEntry{"scan_client_mods", Mode::Task, &handler<&scan_client_mods, Param<"instanceId", string>>},
    CommandEntry{"scan_system_java", Mode::Task, &handler<&game::scan_system_java>},
    CommandEntry{"send_server_command", Mode::Task,
                 &handler<&srv::send_server_command, Param<"instanceId", string>, Param<"command", string>>},
    CommandEntry{"server_say", Mode::Task,
                 &handler<&srv::server_say, Param<"instanceId", string>, Param<"message", string>>},
    CommandEntry{"set_active_account", Mode::Task,
                 &handler<&auth::activate_account, Param<"accountId", string>>},
    CommandEntry{
        "set_active_java", Mode::Inline,
        &handler<&game::set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>},
    CommandEntry{"set_background_config", Mode::Inline,
                 &handler<&set_background_config, Param<"bgType", string>, Param<"config", string>>},
    CommandEntry{"set_instance_group_membership", Mode::Task,
                 &handler<&inst::set_instance_group_membership, Param<"groupId", string>,
                          Param<"instanceId", string>, Param<"member", bool>>},
    CommandEntry{"set_instance_image", Mode::Task,
                 &handler<&inst::set_instance_image, Param<"id", string>, Param<"imagePath", string>>},
    CommandEntry{"set_interface_language", Mode::Task,
                 &handler<&set_interface_language_arg, Param<"language", string>>},
    CommandEntry{"set_link_opening", Mode::Task, &handler<&set_link_opening, Param<"mode", LinkOpening>>},
    CommandEntry{"set_mirror_enabled_setting", Mode::Inline,
                 &handler<&set_mirror_enabled_setting, Param<"resourceType", download::ResourceType>,
                          Param<"mirrorName", string>, Param<"enabled", bool>>},
    CommandEntry{"start_instance", Mode::Task, &handler<&start_instance, Param<"id", string>>},
    CommandEntry{
        "start_metrics_collection", Mode::Task,
        &handler<&srv::start_metrics_collection, Param<"instanceId", string>, Param<"pid", uint32_t>>},
    CommandEntry{"stat_files_batch", Mode::Task,
                 &handler<&stat_files_batch, Param<"paths", std::vector<string>>>},
    CommandEntry{"stop_instance", Mode::Task, &handler<&stop_instance, Param<"id", string>>},
    CommandEntry{"stop_metrics_collection", Mode::Task,
                 &handler<&srv::stop_metrics_collection, Param<"instanceId", string>>},
    CommandEntry{"store_auth_token", Mode::Task, &handler<&store_auth_token_command, Param<"token", string>>},
    CommandEntry{
        "store_rcon_password", Mode::Task,
        &handler<&store_rcon_password_command, Param<"instanceId", string>, Param<"password", string>>},
    CommandEntry{"store_secret", Mode::Task,
                 &handler<&store_secret_command, Param<"key", string>, Param<"value", string>>},
    CommandEntry{
        "tail_launcher_logs", Mode::Task,
        &handler<&tail_launcher_logs, Param<"fromLine", uint64_t>, Param<"limit", std::optional<uint64_t>>>},
    CommandEntry{"take_launch_requests", Mode::Inline, &handler<&take_launch_requests_command>},
    CommandEntry{"test_secure_storage", Mode::Task, &handler<&test_secure_storage_command>},
    CommandEntry{
        "update_instance", Mode::Task,
        &handler<&update_instance, Param<"id", string>, Param<"updates", inst::UpdateInstanceRequest>>},
    CommandEntry{"validate_java_path", Mode::Task,
                 &handler<&game::validate_java_path, Param<"path", string>>},
    CommandEntry{"whitelist_add", Mode::Task,
                 &handler<&srv::whitelist_add, Param<"instanceId", string>, Param<"username", string>>},
    CommandEntry{"whitelist_remove", Mode::Task,
                 &handler<&srv::whitelist_remove, Param<"instanceId", string>, Param<"username", string>>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace corvane::app
