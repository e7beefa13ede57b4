// SPDX-License-Identifier: MIT
// The command table: one row per interface command, with its mode and its
// handler. A command gets its row when its body is built; keep the rows sorted
// by name.
#include <array>

#include "lib/commands_answered.hpp"
#include "lib/dispatch.hpp"

namespace corvane::app {
namespace {

using std::uint16_t;

constexpr std::array kCommands = {
    CommandEntry{
        "get_firewall_explanation", Mode::Inline,
        &handler<&get_firewall_explanation, Param<"udpPort", uint16_t>, Param<"transferPort", uint16_t>>},
    CommandEntry{"get_spark_privacy_warning", Mode::Inline, &handler<&get_spark_privacy_warning>},
    CommandEntry{"get_supported_games", Mode::Inline, &handler<&get_supported_games>},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace corvane::app
