// SPDX-License-Identifier: MIT
// The command tables: the rows each library declares beside its code, and the
// rows of the commands the application still answers itself (one row per
// interface command, with its mode and its handler; keep them sorted by name).

#include "corvane/accounts/commands.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "corvane/diagnostics/commands.hpp"
#include "corvane/game/java_commands.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/logs/commands.hpp"
#include "corvane/server/commands.hpp"
#include "corvane/settings/commands.hpp"
#include "corvane/storage/commands.hpp"
#include "corvane/telemetry/commands.hpp"
#include "corvane/updates/commands.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"
#include "lib/links.hpp"

namespace corvane::app {
namespace {

using std::int32_t;
using std::string;
using std::uint16_t;
using std::uint32_t;
namespace game = corvane::game;

using base::command::Param;
using base::command::row;

constexpr std::array kCommands = {
    row<&game::add_custom_java, Param<"path", string>>("add_custom_java", Mode::Task),
    row<&game::check_java_compatibility_for_path, Param<"javaPath", string>,
        Param<"minecraftVersion", string>>("check_java_compatibility_for_path", Mode::Task),
    row<&game::fetch_minecraft_versions>("fetch_minecraft_versions", Mode::Task),
    row<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>(
        "get_firewall_explanation", Mode::Inline),
    row<&game::get_installed_java_major_versions>("get_installed_java_major_versions", Mode::Inline),
    row<&game::get_java_for_version, Param<"majorVersion", uint32_t>>("get_java_for_version", Mode::Inline),
    row<&game::get_loader_supported_mc_versions, Param<"loader", string>>("get_loader_supported_mc_versions",
                                                                          Mode::Task),
    row<&game::get_loader_versions, Param<"minecraftVersion", string>, Param<"loader", string>>(
        "get_loader_versions", Mode::Task),
    row<&get_mod_file_path, Param<"instanceId", string>, Param<"fileName", string>>("get_mod_file_path",
                                                                                    Mode::Inline),
    row<&get_spark_privacy_warning>("get_spark_privacy_warning", Mode::Inline),
    row<&get_supported_games>("get_supported_games", Mode::Inline),
    row<&link_app, Param<"url", string>>("link_app", Mode::Task),
    row<&game::list_java_installations>("list_java_installations", Mode::Task),
    row<&open_link_command, Param<"url", string>, Param<"inApp", bool>>("open_link", Mode::Task),
    row<&game::scan_system_java>("scan_system_java", Mode::Task),
    row<&game::set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>("set_active_java",
                                                                                            Mode::Inline),
    row<&set_link_opening, Param<"mode", settings::LinkOpening>>("set_link_opening", Mode::Task),
    row<&game::validate_java_path, Param<"path", string>>("validate_java_path", Mode::Task),
};

}  // namespace

std::span<const std::span<const CommandRow>> command_tables() {
  // The page's generated type names are numbered in the order the rows are
  // read (two records are called SystemInfo); the libraries' rows come first
  // so the log analysis keeps the plain name.
  static const std::array tables = {logs::command_rows(),     storage::command_rows(),
                                    settings::command_rows(), instances::command_rows(),
                                    accounts::command_rows(), telemetry::command_rows(),
                                    updates::command_rows(),  diagnostics::command_rows(),
                                    server::command_rows(),   std::span<const CommandRow>(kCommands)};
  return tables;
}

}  // namespace corvane::app
