// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "corvane/base/command/row.hpp"

namespace corvane::storage {

// The interface commands of the data folder's storage: disk use, folders,
// orphaned instance folders, launcher logs, the background picture, Java clean-up
// and file sizes.
std::span<const base::command::CommandRow> command_rows();

}  // namespace corvane::storage
