// SPDX-License-Identifier: MIT
#include "corvane/updates/commands.hpp"

#include <array>

#include "corvane/updates/launch_request.hpp"

namespace corvane::updates {
namespace {

using base::command::Mode;
using base::command::row;

constexpr std::array kRows = {
    row<&take_launch_requests>("take_launch_requests", Mode::Inline),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::updates
