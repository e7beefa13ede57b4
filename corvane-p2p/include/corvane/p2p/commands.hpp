// SPDX-License-Identifier: MIT
// The interface commands of Corvane Connect.
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::p2p {

std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::p2p
