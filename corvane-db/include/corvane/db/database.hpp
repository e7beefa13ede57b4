// SPDX-License-Identifier: MIT
// Preparing launcher.db at start: write-ahead logging, the base schema and
// every pending migration step, on a connection of its own.
#pragma once

#include <string_view>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// Runs once per start, before any pooled connection is taken. The connection
// it opens sets no busy timeout: a database locked by another process stops
// the start at once instead of hanging it.
Status init_database(std::string_view path);

}  // namespace corvane::db
