// SPDX-License-Identifier: MIT
// The command table: one row per interface command, with its mode and its
// handler. A command gets its row when its body is built; keep the rows sorted
// by name.
#include <array>

#include "corvane/game/java_commands.hpp"
#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"

namespace corvane::app {
namespace {

using std::string;
using std::uint16_t;
using std::uint32_t;
namespace game = corvane::game;

constexpr std::array kCommands = {
    CommandEntry{"add_custom_java", Mode::Task, &handler<&game::add_custom_java, Param<"path", string>>},
    CommandEntry{"check_java_compatibility_for_path", Mode::Task,
                 &handler<&game::check_java_compatibility_for_path, Param<"javaPath", string>,
                          Param<"minecraftVersion", string>>},
    CommandEntry{"fetch_minecraft_versions", Mode::Task, &handler<&game::fetch_minecraft_versions>},
    CommandEntry{
        "get_firewall_explanation", Mode::Inline,
        &handler<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>},
    CommandEntry{"get_installed_java_major_versions", Mode::Inline,
                 &handler<&game::get_installed_java_major_versions>},
    CommandEntry{"get_java_for_version", Mode::Inline,
                 &handler<&game::get_java_for_version, Param<"majorVersion", uint32_t>>},
    CommandEntry{"get_spark_privacy_warning", Mode::Inline, &handler<&get_spark_privacy_warning>},
    CommandEntry{"get_supported_games", Mode::Inline, &handler<&get_supported_games>},
    CommandEntry{"list_java_installations", Mode::Task, &handler<&game::list_java_installations>},
    CommandEntry{"scan_system_java", Mode::Task, &handler<&game::scan_system_java>},
    CommandEntry{
        "set_active_java", Mode::Inline,
        &handler<&game::set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>},
    CommandEntry{"validate_java_path", Mode::Task,
                 &handler<&game::validate_java_path, Param<"path", string>>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace corvane::app
