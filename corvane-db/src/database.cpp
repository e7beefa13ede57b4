// SPDX-License-Identifier: MIT
#include "corvane/db/database.hpp"

#include "base_schema.hpp"
#include "corvane/db/migrations.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::db {

Status init_database(std::string_view path) {
  auto conn = Connection::open(path, kPoolOpenFlags);
  if (!conn) return std::unexpected(std::move(conn.error()));
  // Write-ahead logging is a property of the file: every later connection uses
  // it. The mode SQLite reports back is not needed.
  if (auto ok = conn->execute_batch("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"); !ok)
    return ok;
  auto fk = conn->prepare("PRAGMA foreign_keys = ON");
  if (!fk) return std::unexpected(std::move(fk.error()));
  if (auto ok = fk->run(); !ok) return ok;
  auto tables = conn->query_value<std::int64_t>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
  if (!tables) return std::unexpected(std::move(tables.error()));
  const auto age = tables->value_or(0) == 0 ? DatabaseAge::New : DatabaseAge::Existing;
  if (auto ok = conn->execute_batch(kBaseSchema); !ok) return ok;
  return run_migrations(*conn, kLatestSchemaVersion, age);
}

}  // namespace corvane::db
