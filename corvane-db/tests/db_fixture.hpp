// SPDX-License-Identifier: MIT
// Databases in the shapes older program versions left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base_schema.hpp"
#include "corvane/db/migrations.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::db::testing {

// A database file as a program that knew the steps up to `version` left it.
inline Connection make_database_at(const std::string& path, int version) {
  auto conn = Connection::open(path, kPoolOpenFlags);
  EXPECT_TRUE(conn.has_value());
  EXPECT_TRUE(conn->execute_batch("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
  EXPECT_TRUE(conn->execute_batch(kBaseSchema));
  EXPECT_TRUE(run_migrations(*conn, version));
  EXPECT_EQ(current_schema_version(*conn), version);
  return std::move(*conn);
}

inline std::int64_t count(Connection& conn, const std::string& sql) {
  auto v = conn.query_value<std::int64_t>(sql);
  EXPECT_TRUE(v.has_value()) << sql << ": " << (v ? "" : v.error().display());
  return v && *v ? **v : -1;
}

inline std::string text(Connection& conn, const std::string& sql) {
  auto v = conn.query_value<std::string>(sql);
  EXPECT_TRUE(v.has_value()) << sql << ": " << (v ? "" : v.error().display());
  return v && *v ? **v : "<none>";
}

inline void insert_instance(Connection& conn, const std::string& id, const std::string& notes = "") {
  auto ok = conn.execute(
      "INSERT INTO instances (id, name, version, loader, instance_type, dir, memory_min, memory_max, notes, "
      "created_at, updated_at) VALUES (?1, ?1, '1.20.1', 'fabric', 'client', ?2, 1024, 3072, ?3, 'c', 'u')",
      id, "/games/" + id, notes.empty() ? std::optional<std::string>{} : std::optional<std::string>(notes));
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
}

inline std::int64_t insert_mod(Connection& conn, const std::string& instance, const std::string& slug,
                               const std::string& name, const std::string& source,
                               const std::optional<std::string>& source_id) {
  auto ok = conn.execute(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, source_id, icon_url, "
      "file_name, installed_at, updated_at) VALUES (?1, ?2, ?3, '1.0', '1.20.1', ?4, ?5, 'icon', ?2 || "
      "'.jar', "
      "'i', 'u')",
      instance, slug, name, source, source_id);
  EXPECT_TRUE(ok.has_value()) << ok.error().display();
  return conn.last_insert_rowid();
}

}  // namespace corvane::db::testing
