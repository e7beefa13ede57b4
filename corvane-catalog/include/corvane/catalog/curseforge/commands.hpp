// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::catalog::curseforge {

// The interface commands over the CurseForge catalogue: the name search of
// the modpack editor and the identification of a local mod file.
std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::catalog::curseforge
