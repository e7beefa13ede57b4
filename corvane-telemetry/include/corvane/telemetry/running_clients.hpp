// SPDX-License-Identifier: MIT
// The running game clients the usage pulse counts.
#pragma once

#include <string>
#include <utility>

#include "corvane/db/sqlite.hpp"

namespace corvane::telemetry {

// Columns version, loader of `instances`: the (version, loader) pair.
base::Result<std::pair<std::string, std::string>> running_client_from_row(const db::Row& row);

}  // namespace corvane::telemetry
