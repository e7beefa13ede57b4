// SPDX-License-Identifier: MIT
#include "corvane/db/migrations.hpp"

#include <gtest/gtest.h>

#include <map>

#include "corvane/base/log.hpp"
#include "corvane/db/database.hpp"
#include "db_fixture.hpp"
#include "temp_dir.hpp"

namespace corvane::db {
namespace {

using testing::count;
using testing::insert_instance;
using testing::insert_mod;
using testing::make_database_at;
using testing::TempDir;
using testing::text;
namespace log = base::log;

// Everything that could change: the schema text of every object and every row
// of every table, as text.
std::map<std::string, std::string> snapshot(Connection& conn) {
  std::map<std::string, std::string> out;
  auto objects =
      conn.query_all("SELECT type || ' ' || name, COALESCE(sql, '') FROM sqlite_master ORDER BY name",
                     [](const Row& row) -> Result<std::pair<std::string, std::string>> {
                       std::pair<std::string, std::string> p;
                       if (auto ok = row.read(p.first, p.second); !ok) return std::unexpected(ok.error());
                       return p;
                     });
  EXPECT_TRUE(objects.has_value());
  for (auto& [name, sql] : *objects) {
    out[name] = sql;
    if (name.starts_with("table ") && name != "table sqlite_sequence") {
      // Table names come from sqlite_master of our own test file.
      auto rows = conn.query_all(
          "SELECT quote(json_group_array(json_array(*))) FROM (SELECT * FROM " + name.substr(6) + ")",
          [](const Row& row) { return row.get<std::string>(0); });
      EXPECT_TRUE(rows.has_value()) << name;
      if (rows && !rows->empty()) out["rows " + name] = rows->front();
    }
  }
  return out;
}

std::string integrity(Connection& conn) { return text(conn, "PRAGMA integrity_check"); }

Connection open(const std::string& path) {
  auto conn = Connection::open(path, kPoolOpenFlags);
  EXPECT_TRUE(conn.has_value());
  EXPECT_TRUE(conn->execute_batch("PRAGMA foreign_keys = ON"));
  return std::move(*conn);
}

TEST(InitDatabase, NewDatabaseReachesTheLatestVersion) {
  TempDir dir;
  std::string path = dir.file("launcher.db");
  log::Capture capture;
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(current_schema_version(conn), kLatestSchemaVersion);
  EXPECT_EQ(integrity(conn), "ok");
  EXPECT_EQ(text(conn, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM schema_migrations"), 56);
  for (const auto& step : migrations()) {
    auto stored = conn.query_value<std::string>(
        "SELECT description FROM schema_migrations WHERE version = ?1", step.version);
    ASSERT_TRUE(stored && *stored) << step.version;
    EXPECT_EQ(**stored, step.description);
  }
  // Built-in collections keep their icon names; a new installation gets no
  // language carried over from before the statistics.
  EXPECT_EQ(text(conn, "SELECT group_concat(icon, ',') FROM (SELECT icon FROM mod_collections ORDER BY id)"),
            "adventure,building,magic,optimization,qol,tech");
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM collection_mods"), 15);
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM settings"), 0);

  auto lines = capture.lines("corvane_db::migrations");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().message, "Checking schema integrity (current v0, latest v56)...");
  EXPECT_TRUE(capture.contains(log::Level::Warn, "Missing column mods.latest_changelog - repairing..."));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Repaired: added mods.latest_changelog"));
  EXPECT_FALSE(capture.any_contains("Missing column mods.mod_id"));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Current schema version: 0"));
  EXPECT_TRUE(capture.contains(log::Level::Info,
                               "Running migration v56: " + std::string(migrations().back().description)));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Migration v56 completed"));
}

TEST(InitDatabase, SecondRunChangesNothing) {
  TempDir dir;
  std::string path = dir.file("launcher.db");
  ASSERT_TRUE(init_database(path));
  std::map<std::string, std::string> before;
  {
    auto conn = open(path);
    insert_instance(conn, "a");
    insert_mod(conn, "a", "sodium", "Sodium", "modrinth", "AANobbMI");
    before = snapshot(conn);
  }
  log::Capture capture;
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(snapshot(conn), before);
  EXPECT_TRUE(capture.contains(log::Level::Info, "Schema is up to date (v56), skipping repair"));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Current schema version: 56"));
  EXPECT_FALSE(capture.any_contains("Running migration"));
}

// Databases stopped at earlier versions, with rows of the tables they had.
class OlderDatabase : public ::testing::TestWithParam<int> {};

TEST_P(OlderDatabase, MigratesWithRowsIntact) {
  const int version = GetParam();
  TempDir dir;
  std::string path = dir.file("launcher.db");
  {
    auto conn = make_database_at(path, version);
    insert_instance(conn, "alpha");
    insert_instance(conn, "beta", "Auto-created from Corvane Connect sync with peer friend42");
    insert_mod(conn, "alpha", "sodium", "Sodium", "modrinth", "AANobbMI");
    ASSERT_TRUE(
        conn.execute("INSERT INTO java_installations (version, path, installed_at) VALUES ('17', "
                     "'/jdk17/bin/java', 'now')"));
    ASSERT_TRUE(
        conn.execute("INSERT INTO settings (key, value, updated_at) VALUES ('theme', 'dark', 'now')"));
  }
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(current_schema_version(conn), kLatestSchemaVersion);
  EXPECT_EQ(integrity(conn), "ok");
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM schema_migrations"), 56);
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM instances"), 2);
  EXPECT_EQ(count(conn, "SELECT memory_max FROM instances WHERE id = 'alpha'"), 3072);
  // Data steps reach the rows that were there before them.
  EXPECT_EQ(text(conn, "SELECT share_mode FROM instances WHERE id = 'alpha'"), version < 46 ? "default" : "none");
  EXPECT_EQ(text(conn, "SELECT COALESCE(connect_origin, 'null') FROM instances WHERE id = 'beta'"),
            version < 51 ? "friend42" : "null");
  EXPECT_EQ(text(conn, "SELECT source || ':' || source_id FROM mods WHERE slug = 'sodium'"),
            "modrinth:AANobbMI");
  EXPECT_EQ(text(conn, "SELECT path FROM java_installations"), "/jdk17/bin/java");
  EXPECT_EQ(text(conn, "SELECT value FROM settings WHERE key = 'theme'"), "dark");
  // Only databases from before the statistics keep Russian as their language.
  bool predates = version >= 1 && version <= 42;
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM settings WHERE key = 'language' AND value = 'ru'"), predates);
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM settings WHERE key = 'install_predates_statistics'"), predates);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderDatabase, ::testing::Values(0, 1, 5, 14, 26, 31, 42, 43, 50, 55));

TEST(Migrations, RepairsColumnsMissingBelowTheRecordedVersion) {
  TempDir dir;
  std::string path = dir.file("launcher.db");
  {
    auto conn = make_database_at(path, 30);
    ASSERT_TRUE(conn.execute_batch("ALTER TABLE mods DROP COLUMN latest_changelog"));
  }
  log::Capture capture;
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(column_exists(conn, "mods", "latest_changelog"), true);
  EXPECT_TRUE(capture.contains(log::Level::Warn, "Missing column mods.latest_changelog - repairing..."));
}

}  // namespace
}  // namespace corvane::db
