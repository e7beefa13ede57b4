// SPDX-License-Identifier: MIT
#include "corvane/game/commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "corvane/game/java_commands.hpp"
#include "corvane/game/loader_versions.hpp"

namespace corvane::game {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::string;
using std::uint32_t;

constexpr std::array kRows = {
    row<&add_custom_java, Param<"path", string>>("add_custom_java", Mode::Task),
    row<&check_java_compatibility_for_path, Param<"javaPath", string>, Param<"minecraftVersion", string>>(
        "check_java_compatibility_for_path", Mode::Task),
    row<&fetch_minecraft_versions>("fetch_minecraft_versions", Mode::Task),
    row<&get_installed_java_major_versions>("get_installed_java_major_versions", Mode::Inline),
    row<&get_java_for_version, Param<"majorVersion", uint32_t>>("get_java_for_version", Mode::Inline),
    row<&get_loader_supported_mc_versions, Param<"loader", string>>("get_loader_supported_mc_versions",
                                                                    Mode::Task),
    row<&get_loader_versions, Param<"minecraftVersion", string>, Param<"loader", string>>(
        "get_loader_versions", Mode::Task),
    row<&list_java_installations>("list_java_installations", Mode::Task),
    row<&scan_system_java>("scan_system_java", Mode::Task),
    row<&set_active_java, Param<"majorVersion", uint32_t>, Param<"javaPath", string>>("set_active_java",
                                                                                      Mode::Inline),
    row<&validate_java_path, Param<"path", string>>("validate_java_path", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::game
