// SPDX-License-Identifier: MIT
// The command tables: the rows each library declares beside its code, and the
// rows of the commands the application still answers itself (one row per
// interface command, with its mode and its handler; keep them sorted by name).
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
#include "corvane/logs/commands.hpp"
#include "corvane/storage/commands.hpp"
#include "instances/host.hpp"
#include "instances/launch.hpp"
#include "instances/lifecycle.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"
#include "lib/links.hpp"
#include "lib/system_info.hpp"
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

using base::command::Param;
using base::command::row;

constexpr std::array kCommands = {
    row<&game::add_custom_java, Param<"path", string>>("add_custom_java", Mode::Task),
    row<&auth::add_offline_account, Param<"username", string>>("add_offline_account", Mode::Task),
    row<&cancel_operation, Param<"operationId", string>>("cancel_operation", Mode::Inline),
    row<&game::check_java_compatibility_for_path, Param<"javaPath", string>,
        Param<"minecraftVersion", string>>("check_java_compatibility_for_path", Mode::Task),
    row<&cleanup_old_reports_command>("cleanup_old_reports", Mode::Task),
    row<&srv::clear_server_logs, Param<"instanceId", string>>("clear_server_logs", Mode::Task),
    row<&srv::collect_server_metrics, Param<"instanceId", string>>("collect_server_metrics", Mode::Task),
    row<&convert_client_to_server, Param<"instanceId", string>, Param<"port", optional<int32_t>>,
        Param<"keepOriginal", optional<bool>>>("convert_client_to_server", Mode::Task),
    row<&convert_server_to_client, Param<"instanceId", string>, Param<"newName", string>>(
        "convert_server_to_client", Mode::Task),
    row<&create_error_report_command, Param<"errorType", string>, Param<"errorMessage", string>,
        Param<"stackTrace", optional<string>>, Param<"context", string>>("create_error_report", Mode::Task),
    row<&create_instance_from_request, Param<"req", inst::CreateInstanceRequest>>("create_instance",
                                                                                  Mode::Task),
    row<&inst::create_instance_group, Param<"name", string>>("create_instance_group", Mode::Task),
    row<&delete_auth_token_command>("delete_auth_token", Mode::Task),
    row<&delete_error_report_command, Param<"id", string>>("delete_error_report", Mode::Task),
    row<&delete_instance, Param<"id", string>>("delete_instance", Mode::Task),
    row<&inst::delete_instance_group, Param<"id", string>>("delete_instance_group", Mode::Task),
    row<&inst::delete_instance_screenshot, Param<"instanceId", string>, Param<"fileName", string>>(
        "delete_instance_screenshot", Mode::Task),
    row<&delete_rcon_password_command, Param<"instanceId", string>>("delete_rcon_password", Mode::Task),
    row<&delete_secret_command, Param<"key", string>>("delete_secret", Mode::Task),
    row<&disable_client_mods_for_server, Param<"instanceId", string>>("disable_client_mods_for_server",
                                                                      Mode::Task),
    row<&disable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("disable_mod_file",
                                                                                   Mode::Task),
    row<&duplicate_instance, Param<"instanceId", string>, Param<"newName", string>>("duplicate_instance",
                                                                                    Mode::Task),
    row<&auth::elyby_login_command, Param<"username", string>, Param<"password", string>,
        Param<"totpCode", optional<string>>>("elyby_login", Mode::Task),
    row<&enable_all_disabled_mods, Param<"instanceId", string>>("enable_all_disabled_mods", Mode::Task),
    row<&enable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("enable_mod_file",
                                                                                  Mode::Task),
    row<&game::fetch_minecraft_versions>("fetch_minecraft_versions", Mode::Task),
    row<&force_kill_server, Param<"id", string>>("force_kill_server", Mode::Task),
    row<&generate_github_issue_url, Param<"reportId", string>>("generate_github_issue_url", Mode::Inline),
    row<&get_auth_token_command>("get_auth_token", Mode::Task),
    row<&get_background_config, Param<"bgType", string>>("get_background_config", Mode::Inline),
    row<&srv::get_command_history, Param<"instanceId", string>>("get_command_history", Mode::Task),
    row<&get_default_settings_command>("get_default_settings", Mode::Task),
    row<&get_disabled_mods_list, Param<"instanceId", string>>("get_disabled_mods_list", Mode::Task),
    row<&get_error_report_command, Param<"id", string>>("get_error_report", Mode::Task),
    row<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>(
        "get_firewall_explanation", Mode::Inline),
    row<&game::get_installed_java_major_versions>("get_installed_java_major_versions", Mode::Inline),
    row<&fetch_instance, Param<"id", string>>("get_instance", Mode::Task),
    row<&inst::commands::get_instance_image, Param<"id", string>>("get_instance_image", Mode::Task),
    row<&inst::get_instance_playtime, Param<"instanceId", string>>("get_instance_playtime", Mode::Task),
    row<&game::get_java_for_version, Param<"majorVersion", uint32_t>>("get_java_for_version", Mode::Inline),
    row<&inst::get_launch_changes, Param<"instanceId", string>>("get_launch_changes", Mode::Task),
    row<&inst::get_launch_changes_with_snapshot, Param<"instanceId", string>, Param<"snapshotId", string>>(
        "get_launch_changes_with_snapshot", Mode::Task),
    row<&game::get_loader_supported_mc_versions, Param<"loader", string>>("get_loader_supported_mc_versions",
                                                                          Mode::Task),
    row<&game::get_loader_versions, Param<"minecraftVersion", string>, Param<"loader", string>>(
        "get_loader_versions", Mode::Task),
    row<&get_mirror_settings>("get_mirror_settings", Mode::Inline),
    row<&get_mod_file_path, Param<"instanceId", string>, Param<"fileName", string>>("get_mod_file_path",
                                                                                    Mode::Inline),
    row<&srv::get_player_management, Param<"instanceId", string>>("get_player_management", Mode::Task),
    row<&inst::get_playtime_stats>("get_playtime_stats", Mode::Task),
    row<&srv::get_rcon_config, Param<"instanceId", string>>("get_rcon_config", Mode::Task),
    row<&get_rcon_password_command, Param<"instanceId", string>>("get_rcon_password", Mode::Task),
    row<&get_secret_command, Param<"key", string>>("get_secret", Mode::Task),
    row<&srv::get_server_logs, Param<"instanceId", string>, Param<"sinceTimestamp", optional<int64_t>>,
        Param<"limit", optional<uint64_t>>>("get_server_logs", Mode::Task),
    row<&srv::get_server_metrics, Param<"instanceId", string>>("get_server_metrics", Mode::Task),
    row<&srv::get_server_status, Param<"instanceId", string>>("get_server_status", Mode::Task),
    row<&get_settings_command>("get_settings", Mode::Task),
    row<&get_spark_privacy_warning>("get_spark_privacy_warning", Mode::Inline),
    row<&get_storage_backend_command>("get_storage_backend", Mode::Task),
    row<&get_supported_games>("get_supported_games", Mode::Inline),
    row<&get_system_info_command>("get_system_info_command", Mode::Inline),
    row<&get_total_memory>("get_total_memory", Mode::Inline),
    row<&srv::get_tps_history, Param<"instanceId", string>>("get_tps_history", Mode::Task),
    row<&graceful_stop_server, Param<"id", string>>("graceful_stop_server", Mode::Task),
    row<&has_auth_token_command>("has_auth_token", Mode::Task),
    row<&has_secret_command, Param<"key", string>>("has_secret", Mode::Task),
    row<&install_java, Param<"version", uint32_t>>("install_java", Mode::Task),
    row<&srv::ip_ban, Param<"instanceId", string>, Param<"ip", string>, Param<"reason", string>>("ip_ban",
                                                                                                 Mode::Task),
    row<&srv::ip_unban, Param<"instanceId", string>, Param<"ip", string>>("ip_unban", Mode::Task),
    row<&srv::is_rcon_connected, Param<"instanceId", string>>("is_rcon_connected", Mode::Task),
    row<&srv::kick_player, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "kick_player", Mode::Task),
    row<&link_app, Param<"url", string>>("link_app", Mode::Task),
    row<&auth::fetch_all_accounts>("list_accounts", Mode::Task),
    row<&list_error_reports_command>("list_error_reports", Mode::Task),
    row<&inst::list_instance_groups>("list_instance_groups", Mode::Task),
    row<&inst::list_instance_screenshots, Param<"instanceId", string>>("list_instance_screenshots",
                                                                       Mode::Task),
    row<&list_instances>("list_instances", Mode::Task),
    row<&game::list_java_installations>("list_java_installations", Mode::Task),
    row<&srv::lookup_player_uuid, Param<"username", string>>("lookup_player_uuid", Mode::Task),
    row<&mark_mod_as_client_only, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_client_only", Mode::Task),
    row<&mark_mod_as_server_compatible, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_server_compatible", Mode::Task),
    row<&auth::microsoft_login_start>("microsoft_login_start", Mode::Task),
    row<&migrate_legacy_secrets_command>("migrate_legacy_secrets", Mode::Task),
    row<&srv::op_add, Param<"instanceId", string>, Param<"username", string>, Param<"level", std::uint8_t>>(
        "op_add", Mode::Task),
    row<&srv::op_remove, Param<"instanceId", string>, Param<"username", string>>("op_remove", Mode::Task),
    row<&inst::commands::open_file_in_editor, Param<"instanceId", string>, Param<"relativePath", string>>(
        "open_file_in_editor", Mode::Task),
    row<&inst::commands::open_file_in_vscode, Param<"instanceId", string>, Param<"relativePath", string>>(
        "open_file_in_vscode", Mode::Task),
    row<&inst::commands::open_folder_in_vscode, Param<"instanceId", string>>("open_folder_in_vscode",
                                                                             Mode::Task),
    row<&inst::commands::open_instance_folder, Param<"id", string>,
        Param<"subfolder", std::optional<string>>>("open_instance_folder", Mode::Task),
    row<&open_link_command, Param<"url", string>, Param<"inApp", bool>>("open_link", Mode::Task),
    row<&srv::player_ban, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "player_ban", Mode::Task),
    row<&srv::player_unban, Param<"instanceId", string>, Param<"username", string>>("player_unban",
                                                                                    Mode::Task),
    row<&srv::rcon_get_tps_command, Param<"instanceId", string>>("rcon_get_tps", Mode::Task),
    row<&srv::rcon_list_players_command, Param<"instanceId", string>>("rcon_list_players", Mode::Task),
    row<&relaunch_instance, Param<"id", string>>("relaunch_instance", Mode::Task),
    row<&release_first_report>("release_first_report", Mode::Inline),
    row<&auth::remove_account_command, Param<"accountId", string>>("remove_account", Mode::Task),
    row<&inst::remove_instance_image, Param<"id", string>>("remove_instance_image", Mode::Task),
    row<&inst::rename_instance_group, Param<"id", string>, Param<"name", string>>("rename_instance_group",
                                                                                  Mode::Task),
    row<&run_instance_repair, Param<"id", string>>("repair_instance", Mode::Task),
    row<&reset_instance_version, Param<"id", string>, Param<"newVersion", string>, Param<"newLoader", string>,
        Param<"newLoaderVersion", optional<string>>>("reset_instance_version", Mode::Task),
    row<&reset_settings_command>("reset_settings", Mode::Task),
    row<&inst::commands::reveal_instance_file, Param<"instanceId", string>, Param<"relativePath", string>>(
        "reveal_instance_file", Mode::Task),
    row<&save_settings_arg, Param<"settings", Settings>>("save_settings", Mode::Task),
    row<&scan_client_mods, Param<"instanceId", string>>("scan_client_mods", Mode::Task),
    row<&game::scan_system_java>("scan_system_java", Mode::Task),
    row<&srv::send_server_command, Param<"instanceId", string>, Param<"command", string>>(
        "send_server_command", Mode::Task),
    row<&srv::server_say, Param<"instanceId", string>, Param<"message", string>>("server_say", Mode::Task),
    row<&auth::activate_account, Param<"accountId", string>>("set_active_account", Mode::Task),
    row<&game::set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>("set_active_java",
                                                                                            Mode::Inline),
    row<&set_background_config, Param<"bgType", string>, Param<"config", string>>("set_background_config",
                                                                                  Mode::Inline),
    row<&inst::set_instance_group_membership, Param<"groupId", string>, Param<"instanceId", string>,
        Param<"member", bool>>("set_instance_group_membership", Mode::Task),
    row<&inst::set_instance_image, Param<"id", string>, Param<"imagePath", string>>("set_instance_image",
                                                                                    Mode::Task),
    row<&set_interface_language_arg, Param<"language", string>>("set_interface_language", Mode::Task),
    row<&set_link_opening, Param<"mode", LinkOpening>>("set_link_opening", Mode::Task),
    row<&set_mirror_enabled_setting, Param<"resourceType", download::ResourceType>,
        Param<"mirrorName", string>, Param<"enabled", bool>>("set_mirror_enabled_setting", Mode::Inline),
    row<&start_instance, Param<"id", string>>("start_instance", Mode::Task),
    row<&srv::start_metrics_collection, Param<"instanceId", string>, Param<"pid", uint32_t>>(
        "start_metrics_collection", Mode::Task),
    row<&stop_instance, Param<"id", string>>("stop_instance", Mode::Task),
    row<&srv::stop_metrics_collection, Param<"instanceId", string>>("stop_metrics_collection", Mode::Task),
    row<&store_auth_token_command, Param<"token", string>>("store_auth_token", Mode::Task),
    row<&store_rcon_password_command, Param<"instanceId", string>, Param<"password", string>>(
        "store_rcon_password", Mode::Task),
    row<&store_secret_command, Param<"key", string>, Param<"value", string>>("store_secret", Mode::Task),
    row<&take_launch_requests_command>("take_launch_requests", Mode::Inline),
    row<&test_secure_storage_command>("test_secure_storage", Mode::Task),
    row<&update_instance, Param<"id", string>, Param<"updates", inst::UpdateInstanceRequest>>(
        "update_instance", Mode::Task),
    row<&game::validate_java_path, Param<"path", string>>("validate_java_path", Mode::Task),
    row<&srv::whitelist_add, Param<"instanceId", string>, Param<"username", string>>("whitelist_add",
                                                                                     Mode::Task),
    row<&srv::whitelist_remove, Param<"instanceId", string>, Param<"username", string>>("whitelist_remove",
                                                                                        Mode::Task),
};

}  // namespace

std::span<const std::span<const CommandRow>> command_tables() {
  // The page's generated type names are numbered in the order the rows are
  // read (two records are called SystemInfo); the libraries' rows come first
  // so the log analysis keeps the plain name.
  static const std::array tables = {logs::command_rows(), storage::command_rows(),
                                    std::span<const CommandRow>(kCommands)};
  return tables;
}

}  // namespace corvane::app
