// SPDX-License-Identifier: MIT
// The data folder and database of a test program. The base folder and the
// database path are process-wide and can be set only once, so every suite of
// one program shares them; tests empty the tables and folders they use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::testing {

// The temporary folder around the data folder (which is "<root>/data", the
// base folder); made on first use and removed when the program ends. What a
// test finds next to "data" was written outside the data folder.
inline const std::filesystem::path& process_data_root() {
  static const TempDir root;
  static const bool ready = [] {
    if (!base::init_base_dir(root / "data")) return false;
    const std::string db_path = base::database_path().string();
    return db::init_database(db_path).has_value() && db::set_database_path(db_path);
  }();
  if (!ready) std::abort();
  return root.path();
}

// Runs one fixed statement batch on a pooled connection of the test database.
inline void exec_sql(std::string_view sql) {
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn.has_value()) << conn.error().display();
  auto ok = (*conn)->execute_batch(sql);
  ASSERT_TRUE(ok.has_value()) << sql << ": " << ok.error().display();
}

}  // namespace corvane::testing
