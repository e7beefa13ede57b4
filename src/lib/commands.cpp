// SPDX-License-Identifier: MIT
// The command table: one row per interface command, with its mode and its
// handler. A command gets its row when its body is built; keep the rows sorted
// by name.
#include "settings/commands.hpp"

#include <array>
#include <string>

#include "lib/command_bodies.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"
#include "lib/links.hpp"
#include "lib/system_info.hpp"

namespace corvane::app {
namespace {

using std::optional;
using std::string;
using std::uint16_t;

constexpr std::array kCommands = {
    CommandEntry{"cleanup_old_reports", Mode::Task, &handler<&cleanup_old_reports_command>},
    CommandEntry{
        "create_error_report", Mode::Task,
        &handler<&create_error_report_command, Param<"errorType", string>, Param<"errorMessage", string>,
                 Param<"stackTrace", optional<string>>, Param<"context", string>>},
    CommandEntry{"delete_auth_token", Mode::Task, &handler<&delete_auth_token_command>},
    CommandEntry{"delete_error_report", Mode::Task,
                 &handler<&delete_error_report_command, Param<"id", string>>},
    CommandEntry{"delete_rcon_password", Mode::Task,
                 &handler<&delete_rcon_password_command, Param<"instanceId", string>>},
    CommandEntry{"delete_secret", Mode::Task, &handler<&delete_secret_command, Param<"key", string>>},
    CommandEntry{"generate_github_issue_url", Mode::Inline,
                 &handler<&generate_github_issue_url, Param<"reportId", string>>},
    CommandEntry{"get_auth_token", Mode::Task, &handler<&get_auth_token_command>},
    CommandEntry{"get_default_settings", Mode::Task, &handler<&get_default_settings_command>},
    CommandEntry{"get_error_report", Mode::Task, &handler<&get_error_report_command, Param<"id", string>>},
    CommandEntry{
        "get_firewall_explanation", Mode::Inline,
        &handler<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>},
    CommandEntry{"get_mod_file_path", Mode::Inline,
                 &handler<&get_mod_file_path, Param<"instanceId", string>, Param<"fileName", string>>},
    CommandEntry{"get_rcon_password", Mode::Task,
                 &handler<&get_rcon_password_command, Param<"instanceId", string>>},
    CommandEntry{"get_secret", Mode::Task, &handler<&get_secret_command, Param<"key", string>>},
    CommandEntry{"get_settings", Mode::Task, &handler<&get_settings_command>},
    CommandEntry{"get_spark_privacy_warning", Mode::Inline, &handler<&get_spark_privacy_warning>},
    CommandEntry{"get_storage_backend", Mode::Task, &handler<&get_storage_backend_command>},
    CommandEntry{"get_supported_games", Mode::Inline, &handler<&get_supported_games>},
    CommandEntry{"get_system_info_command", Mode::Inline, &handler<&get_system_info_command>},
    CommandEntry{"get_total_memory", Mode::Inline, &handler<&get_total_memory>},
    CommandEntry{"has_auth_token", Mode::Task, &handler<&has_auth_token_command>},
    CommandEntry{"has_secret", Mode::Task, &handler<&has_secret_command, Param<"key", string>>},
    CommandEntry{"link_app", Mode::Task, &handler<&link_app, Param<"url", string>>},
    CommandEntry{"list_error_reports", Mode::Task, &handler<&list_error_reports_command>},
    CommandEntry{"migrate_legacy_secrets", Mode::Task, &handler<&migrate_legacy_secrets_command>},
    CommandEntry{"open_link", Mode::Task,
                 &handler<&open_link_command, Param<"url", string>, Param<"inApp", bool>>},
    CommandEntry{"reset_settings", Mode::Task, &handler<&reset_settings_command>},
    CommandEntry{"save_settings", Mode::Task, &handler<&save_settings_arg, Param<"settings", Settings>>},
    CommandEntry{"set_interface_language", Mode::Task,
                 &handler<&set_interface_language_arg, Param<"language", string>>},
    CommandEntry{"set_link_opening", Mode::Task, &handler<&set_link_opening, Param<"mode", LinkOpening>>},
    CommandEntry{"store_auth_token", Mode::Task, &handler<&store_auth_token_command, Param<"token", string>>},
    CommandEntry{
        "store_rcon_password", Mode::Task,
        &handler<&store_rcon_password_command, Param<"instanceId", string>, Param<"password", string>>},
    CommandEntry{"store_secret", Mode::Task,
                 &handler<&store_secret_command, Param<"key", string>, Param<"value", string>>},
    CommandEntry{"take_launch_requests", Mode::Inline, &handler<&take_launch_requests_command>},
    CommandEntry{"test_secure_storage", Mode::Task, &handler<&test_secure_storage_command>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace corvane::app
