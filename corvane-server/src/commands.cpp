// SPDX-License-Identifier: MIT
#include "corvane/server/commands.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "corvane/server/client_mod_scan.hpp"
#include "corvane/server/client_mods.hpp"
#include "corvane/server/console.hpp"
#include "corvane/server/metrics.hpp"
#include "corvane/server/player_commands.hpp"
#include "corvane/server/players_files.hpp"
#include "corvane/server/profiles.hpp"
#include "corvane/server/rcon.hpp"

namespace corvane::server {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::int64_t;
using std::optional;
using std::string;
using std::uint32_t;
using std::uint64_t;

constexpr std::array kRows = {
    row<&clear_server_logs, Param<"instanceId", string>>("clear_server_logs", Mode::Task),
    row<&collect_server_metrics, Param<"instanceId", string>>("collect_server_metrics", Mode::Task),
    row<&disable_client_mods_for_server, Param<"instanceId", string>>("disable_client_mods_for_server",
                                                                      Mode::Task),
    row<&disable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("disable_mod_file",
                                                                                   Mode::Task),
    row<&enable_all_disabled_mods, Param<"instanceId", string>>("enable_all_disabled_mods", Mode::Task),
    row<&enable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("enable_mod_file",
                                                                                  Mode::Task),
    row<&get_command_history, Param<"instanceId", string>>("get_command_history", Mode::Task),
    row<&get_disabled_mods_list, Param<"instanceId", string>>("get_disabled_mods_list", Mode::Task),
    row<&get_player_management, Param<"instanceId", string>>("get_player_management", Mode::Task),
    row<&get_rcon_config, Param<"instanceId", string>>("get_rcon_config", Mode::Task),
    row<&get_server_logs, Param<"instanceId", string>, Param<"sinceTimestamp", optional<int64_t>>,
        Param<"limit", optional<uint64_t>>>("get_server_logs", Mode::Task),
    row<&get_server_metrics, Param<"instanceId", string>>("get_server_metrics", Mode::Task),
    row<&get_server_status, Param<"instanceId", string>>("get_server_status", Mode::Task),
    row<&get_tps_history, Param<"instanceId", string>>("get_tps_history", Mode::Task),
    row<&ip_ban, Param<"instanceId", string>, Param<"ip", string>, Param<"reason", string>>("ip_ban",
                                                                                            Mode::Task),
    row<&ip_unban, Param<"instanceId", string>, Param<"ip", string>>("ip_unban", Mode::Task),
    row<&is_rcon_connected, Param<"instanceId", string>>("is_rcon_connected", Mode::Task),
    row<&kick_player, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "kick_player", Mode::Task),
    row<&lookup_player_uuid, Param<"username", string>>("lookup_player_uuid", Mode::Task),
    row<&mark_mod_as_client_only, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_client_only", Mode::Task),
    row<&mark_mod_as_server_compatible, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_server_compatible", Mode::Task),
    row<&op_add, Param<"instanceId", string>, Param<"username", string>, Param<"level", std::uint8_t>>(
        "op_add", Mode::Task),
    row<&op_remove, Param<"instanceId", string>, Param<"username", string>>("op_remove", Mode::Task),
    row<&player_ban, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "player_ban", Mode::Task),
    row<&player_unban, Param<"instanceId", string>, Param<"username", string>>("player_unban", Mode::Task),
    row<&rcon_get_tps_command, Param<"instanceId", string>>("rcon_get_tps", Mode::Task),
    row<&rcon_list_players_command, Param<"instanceId", string>>("rcon_list_players", Mode::Task),
    row<&scan_client_mods, Param<"instanceId", string>>("scan_client_mods", Mode::Task),
    row<&send_server_command, Param<"instanceId", string>, Param<"command", string>>("send_server_command",
                                                                                     Mode::Task),
    row<&server_say, Param<"instanceId", string>, Param<"message", string>>("server_say", Mode::Task),
    row<&start_metrics_collection, Param<"instanceId", string>, Param<"pid", uint32_t>>(
        "start_metrics_collection", Mode::Task),
    row<&stop_metrics_collection, Param<"instanceId", string>>("stop_metrics_collection", Mode::Task),
    row<&whitelist_add, Param<"instanceId", string>, Param<"username", string>>("whitelist_add", Mode::Task),
    row<&whitelist_remove, Param<"instanceId", string>, Param<"username", string>>("whitelist_remove",
                                                                                   Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::server
