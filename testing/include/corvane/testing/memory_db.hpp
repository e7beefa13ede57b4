// SPDX-License-Identifier: MIT
// A private in-memory database for the tests of row readers, opened as the
// pool opens its connections (needs corvane-db, which those programs link).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "corvane/db/pool.hpp"

namespace corvane::testing {

// The database with the tables `schema` creates.
inline db::Connection memory_database(std::string_view schema) {
  auto opened = db::Connection::open(":memory:", db::kPoolOpenFlags);
  if (!opened) std::abort();
  EXPECT_TRUE(opened->execute_batch(schema).has_value()) << schema;
  return std::move(*opened);
}

}  // namespace corvane::testing
