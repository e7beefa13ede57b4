// SPDX-License-Identifier: MIT
#include "corvane/desktop/commands.hpp"

#include <array>
#include <string>

#include "corvane/desktop/links.hpp"

namespace corvane::desktop {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::string;

constexpr std::array kRows = {
    row<&link_app, Param<"url", string>>("link_app", Mode::Task),
    row<&open_link_command, Param<"url", string>, Param<"inApp", bool>>("open_link", Mode::Task),
    row<&set_link_opening, Param<"mode", settings::LinkOpening>>("set_link_opening", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::desktop
