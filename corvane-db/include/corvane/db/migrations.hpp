// SPDX-License-Identifier: MIT
// Schema steps of launcher.db and the runner that brings any older database up
// to the current schema, recording each applied step in `schema_migrations`.
#pragma once

#include <span>
#include <string_view>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// The number of the last step.
inline constexpr int kLatestSchemaVersion = 56;

enum class MigrationKind {
  Plain,        // the statements run as they stand
  Guarded,      // each column addition runs only when the column is missing
  Conditional,  // runs only for a database that was at version 1 to 42 before this start
};

struct Migration {
  int version;
  std::string_view description;
  std::string_view sql;
  MigrationKind kind = MigrationKind::Plain;
  // The step rebuilds a table others refer to: foreign-key enforcement is
  // switched off around it, or dropping the old table would cascade.
  bool foreign_keys_off = false;
};

// Every step, versions 1 to 56 ascending.
std::span<const Migration> migrations();

// Whether the file held no table before this start's base schema.
enum class DatabaseAge : std::uint8_t { Existing, New };

// Applies every step above the recorded version, up to `target_version`
// (older databases are brought up in the same order a newer program would).
// The integrity repair runs for existing databases below the latest version;
// a new one gets every column from the steps themselves.
Status run_migrations(Connection& conn, int target_version = kLatestSchemaVersion,
                      DatabaseAge age = DatabaseAge::Existing);

// The highest recorded version; 0 when it cannot be read.
int current_schema_version(Connection& conn);

// Table names must be letters, digits or '_' ("Invalid table name: {}" otherwise),
// since column_exists has to put the name into the PRAGMA text.
Result<bool> table_exists(Connection& conn, std::string_view table);
Result<bool> column_exists(Connection& conn, std::string_view table, std::string_view column);

}  // namespace corvane::db
