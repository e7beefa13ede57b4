// SPDX-License-Identifier: MIT
#include "corvane/p2p/commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "corvane/p2p/firewall.hpp"

namespace corvane::p2p {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;

constexpr std::array kRows = {
    row<&get_firewall_explanation, Param<"udpPort", std::uint16_t>, Param<"transferPort", std::uint16_t>>(
        "get_firewall_explanation", Mode::Inline),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::p2p
