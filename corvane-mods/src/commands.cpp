// SPDX-License-Identifier: MIT
#include "corvane/mods/commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "corvane/mods/mod_files.hpp"

namespace corvane::mods {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;

constexpr std::array kRows = {
    row<&get_mod_file_path, Param<"instanceId", std::string>, Param<"fileName", std::string>>(
        "get_mod_file_path", Mode::Inline),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::mods
