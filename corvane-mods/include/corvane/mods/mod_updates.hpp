// SPDX-License-Identifier: MIT
// The installed mods that are due for an automatic update.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "corvane/db/sqlite.hpp"

namespace corvane::mods {

// Columns id, name of `mods`: the (mod id, name) pair.
base::Result<std::pair<std::int64_t, std::string>> update_candidate_from_row(const db::Row& row);

}  // namespace corvane::mods
