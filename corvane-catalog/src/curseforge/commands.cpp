// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/commands.hpp"

#include <array>
#include <optional>
#include <string>

#include "corvane/catalog/curseforge/identify.hpp"

namespace corvane::catalog::curseforge {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;

constexpr std::array kRows = {
    row<&search_mod_by_name, Param<"name", string>, Param<"source", ApiSource>,
        Param<"minecraftVersion", optional<string>>, Param<"loader", optional<string>>>("search_mod_by_name",
                                                                                        Mode::Task),
    row<&verify_mod_file, Param<"filePath", string>>("verify_mod_file", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::catalog::curseforge
