// SPDX-License-Identifier: MIT
#include "corvane/mods/commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "corvane/mods/mod_files.hpp"
#include "corvane/mods/mod_search.hpp"

namespace corvane::mods {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;

constexpr std::array kRows = {
    row<&get_mod_file_path, Param<"instanceId", std::string>, Param<"fileName", std::string>>(
        "get_mod_file_path", Mode::Inline),
    row<&search_mods, Param<"params", ModSearchParams>>("search_mods", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::mods
