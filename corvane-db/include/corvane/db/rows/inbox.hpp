// SPDX-License-Identifier: MIT
// The inbox items the prune removes.
#pragma once

#include <string>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// Column id of `inbox_items`.
Result<std::string> inbox_id_from_row(const Row& row);

}  // namespace corvane::db
