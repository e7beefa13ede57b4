// SPDX-License-Identifier: MIT
#include "corvane/updates/commands.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "corvane/updates/launch_request.hpp"
#include "corvane/updates/mod_wiki.hpp"

namespace corvane::updates {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;

constexpr std::array kRows = {
    row<&fetch_remote_text, Param<"url", string>>("fetch_remote_text", Mode::Task),
    row<&get_mod_changelog, Param<"slug", string>, Param<"source", string>,
        Param<"limit", optional<std::uint32_t>>, Param<"fileHash", optional<string>>>("get_mod_changelog",
                                                                                      Mode::Task),
    row<&get_mod_wiki, Param<"slug", string>, Param<"source", string>, Param<"fileHash", optional<string>>>(
        "get_mod_wiki", Mode::Task),
    row<&get_project_dependencies, Param<"slug", string>, Param<"source", string>,
        Param<"minecraftVersion", optional<string>>, Param<"loader", optional<string>>,
        Param<"versionId", optional<string>>>("get_project_dependencies", Mode::Task),
    row<&take_launch_requests>("take_launch_requests", Mode::Inline),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::updates
