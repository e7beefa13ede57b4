// SPDX-License-Identifier: MIT
#include "corvane/db/rows/inbox.hpp"

namespace corvane::db {

Result<std::string> inbox_id_from_row(const Row& row) { return row.get<std::string>(0); }

}  // namespace corvane::db
