// SPDX-License-Identifier: MIT
// The command tables: the rows each library declares beside its code, and the
// rows of the commands the application still answers itself (one row per
// interface command, with its mode and its handler; keep them sorted by name).

#include "corvane/accounts/commands.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "corvane/catalog/curseforge/commands.hpp"
#include "corvane/desktop/commands.hpp"
#include "corvane/diagnostics/commands.hpp"
#include "corvane/game/commands.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/logs/commands.hpp"
#include "corvane/mods/commands.hpp"
#include "corvane/p2p/commands.hpp"
#include "corvane/settings/commands.hpp"
#include "corvane/storage/commands.hpp"
#include "corvane/telemetry/commands.hpp"
#include "corvane/updates/commands.hpp"
#include "lib/dispatch.hpp"
#include "server/client_mod_scan.hpp"
#include "server/client_mods.hpp"
#include "server/console.hpp"
#include "server/metrics.hpp"
#include "server/player_commands.hpp"
#include "server/players_files.hpp"
#include "server/profiles.hpp"
#include "server/rcon.hpp"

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
namespace srv = corvane::app::server;

using base::command::Param;
using base::command::row;

constexpr std::array kCommands = {
    row<&srv::clear_server_logs, Param<"instanceId", string>>("clear_server_logs", Mode::Task),
    row<&srv::collect_server_metrics, Param<"instanceId", string>>("collect_server_metrics", Mode::Task),
    row<&disable_client_mods_for_server, Param<"instanceId", string>>("disable_client_mods_for_server",
                                                                      Mode::Task),
    row<&disable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("disable_mod_file",
                                                                                   Mode::Task),
    row<&enable_all_disabled_mods, Param<"instanceId", string>>("enable_all_disabled_mods", Mode::Task),
    row<&enable_mod_file, Param<"instanceId", string>, Param<"fileName", string>>("enable_mod_file",
                                                                                  Mode::Task),
    row<&srv::get_command_history, Param<"instanceId", string>>("get_command_history", Mode::Task),
    row<&get_disabled_mods_list, Param<"instanceId", string>>("get_disabled_mods_list", Mode::Task),
    row<&srv::get_player_management, Param<"instanceId", string>>("get_player_management", Mode::Task),
    row<&srv::get_rcon_config, Param<"instanceId", string>>("get_rcon_config", Mode::Task),
    row<&srv::get_server_logs, Param<"instanceId", string>, Param<"sinceTimestamp", optional<int64_t>>,
        Param<"limit", optional<uint64_t>>>("get_server_logs", Mode::Task),
    row<&srv::get_server_metrics, Param<"instanceId", string>>("get_server_metrics", Mode::Task),
    row<&srv::get_server_status, Param<"instanceId", string>>("get_server_status", Mode::Task),
    row<&srv::get_tps_history, Param<"instanceId", string>>("get_tps_history", Mode::Task),
    row<&srv::ip_ban, Param<"instanceId", string>, Param<"ip", string>, Param<"reason", string>>("ip_ban",
                                                                                                 Mode::Task),
    row<&srv::ip_unban, Param<"instanceId", string>, Param<"ip", string>>("ip_unban", Mode::Task),
    row<&srv::is_rcon_connected, Param<"instanceId", string>>("is_rcon_connected", Mode::Task),
    row<&srv::kick_player, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "kick_player", Mode::Task),
    row<&srv::lookup_player_uuid, Param<"username", string>>("lookup_player_uuid", Mode::Task),
    row<&mark_mod_as_client_only, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_client_only", Mode::Task),
    row<&mark_mod_as_server_compatible, Param<"instanceId", string>, Param<"fileName", string>>(
        "mark_mod_as_server_compatible", Mode::Task),
    row<&srv::op_add, Param<"instanceId", string>, Param<"username", string>, Param<"level", std::uint8_t>>(
        "op_add", Mode::Task),
    row<&srv::op_remove, Param<"instanceId", string>, Param<"username", string>>("op_remove", Mode::Task),
    row<&srv::player_ban, Param<"instanceId", string>, Param<"username", string>, Param<"reason", string>>(
        "player_ban", Mode::Task),
    row<&srv::player_unban, Param<"instanceId", string>, Param<"username", string>>("player_unban",
                                                                                    Mode::Task),
    row<&srv::rcon_get_tps_command, Param<"instanceId", string>>("rcon_get_tps", Mode::Task),
    row<&srv::rcon_list_players_command, Param<"instanceId", string>>("rcon_list_players", Mode::Task),
    row<&scan_client_mods, Param<"instanceId", string>>("scan_client_mods", Mode::Task),
    row<&srv::send_server_command, Param<"instanceId", string>, Param<"command", string>>(
        "send_server_command", Mode::Task),
    row<&srv::server_say, Param<"instanceId", string>, Param<"message", string>>("server_say", Mode::Task),
    row<&srv::start_metrics_collection, Param<"instanceId", string>, Param<"pid", uint32_t>>(
        "start_metrics_collection", Mode::Task),
    row<&srv::stop_metrics_collection, Param<"instanceId", string>>("stop_metrics_collection", Mode::Task),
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
  static const std::array tables = {logs::command_rows(),
                                    storage::command_rows(),
                                    settings::command_rows(),
                                    game::command_rows(),
                                    instances::command_rows(),
                                    accounts::command_rows(),
                                    mods::command_rows(),
                                    p2p::command_rows(),
                                    desktop::command_rows(),
                                    telemetry::command_rows(),
                                    updates::command_rows(),
                                    diagnostics::command_rows(),
                                    catalog::curseforge::command_rows(),
                                    std::span<const CommandRow>(kCommands)};
  return tables;
}

}  // namespace corvane::app
