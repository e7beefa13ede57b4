// SPDX-License-Identifier: MIT
#include "corvane/db/migrations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "corvane/base/log.hpp"
#include "corvane/db/database.hpp"
#include "corvane/testing/files.hpp"
#include "db_fixture.hpp"

namespace corvane::db {
namespace {

using corvane::testing::TempDir;
using testing::count;
using testing::insert_instance;
using testing::insert_mod;
using testing::make_database_at;
using testing::text;
namespace log = base::log;

// Everything that could change: the schema text of every object and every row
// of every table, as text.
std::map<std::string, std::string> snapshot(Connection& conn) {
  std::map<std::string, std::string> out;
  auto objects =
      conn.query_all("SELECT type || ' ' || name, COALESCE(sql, '') FROM sqlite_master ORDER BY name",
                     [](const Row& row) { return row.read_pair<std::string, std::string>(); });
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
  std::string path = (dir / "launcher.db").string();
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

  // A new database needs no repair: the steps add every column themselves.
  auto lines = capture.lines("corvane_db::migrations");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().message, "New database: creating schema v56");
  EXPECT_FALSE(capture.any_contains("Missing column"));
  EXPECT_FALSE(capture.any_contains("Checking schema integrity"));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Current schema version: 0"));
  EXPECT_TRUE(capture.contains(log::Level::Info,
                               "Running migration v56: " + std::string(migrations().back().description)));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Migration v56 completed"));
}

// Every table and column, whatever their order.
std::set<std::string> columns(Connection& conn) {
  auto names = conn.query_all(
      "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = "
      "'table'",
      [](const Row& row) { return row.get<std::string>(0); });
  EXPECT_TRUE(names.has_value());
  std::set<std::string> out;
  if (names) out.insert(names->begin(), names->end());
  return out;
}

TEST(InitDatabase, NewDatabaseEndsWithTheColumnsAnOldOneIsRepairedTo) {
  TempDir dir;
  const std::string fresh = (dir / "fresh.db").string();
  ASSERT_TRUE(init_database(fresh));
  auto fresh_conn = open(fresh);
  log::Capture capture;
  // A database of the base schema that never recorded a version is repaired first.
  auto old_conn = make_database_at((dir / "old.db").string(), kLatestSchemaVersion);
  EXPECT_TRUE(capture.contains(log::Level::Warn, "Missing column mods.latest_changelog - repairing..."));
  EXPECT_FALSE(capture.any_contains("Missing column mods.mod_id"));
  EXPECT_EQ(columns(fresh_conn), columns(old_conn));
  EXPECT_GT(columns(fresh_conn).count("mods.latest_changelog"), 0u);
}

TEST(InitDatabase, SecondRunChangesNothing) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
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
  std::string path = (dir / "launcher.db").string();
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
  EXPECT_EQ(text(conn, "SELECT share_mode FROM instances WHERE id = 'alpha'"),
            version < 46 ? "default" : "none");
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
  std::string path = (dir / "launcher.db").string();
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

TEST(Migrations, FailingStepLeavesNothingAndRunsAgainLater) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  {
    auto conn = make_database_at(path, 5);
    // A collection that step 6's built-in rows collide with.
    ASSERT_TRUE(conn.execute_batch(
        "CREATE TABLE mod_collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, color "
        "TEXT, "
        "icon TEXT, is_builtin INTEGER DEFAULT 0, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
        "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
        "INSERT INTO mod_collections (id, name) VALUES ('tech', 'Mine');"));
  }
  auto failed = init_database(path);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code(), "DATABASE_ERROR");
  {
    auto conn = open(path);
    EXPECT_EQ(current_schema_version(conn), 5);
    // The step's first statements were undone with it.
    EXPECT_EQ(table_exists(conn, "collection_mods"), false);
    EXPECT_EQ(text(conn, "SELECT name FROM mod_collections"), "Mine");
    ASSERT_TRUE(conn.execute_batch("DELETE FROM mod_collections"));
  }
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(current_schema_version(conn), kLatestSchemaVersion);
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM collection_mods"), 15);
}

TEST(Migrations, VersionAboveEveryStepAndGapsAreLeftAlone) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  {
    auto conn = make_database_at(path, 10);
    ASSERT_TRUE(
        conn.execute_batch("DELETE FROM schema_migrations WHERE version = 10;"
                           "INSERT INTO schema_migrations (version, description) VALUES (12, 'x');"));
  }
  ASSERT_TRUE(init_database(path));
  {
    auto conn = open(path);
    // Step 11 sits below the recorded version: it never runs.
    EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM schema_migrations WHERE version IN (10, 11)"), 0);
    EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM schema_migrations WHERE version > 12"), 44);
    ASSERT_TRUE(
        conn.execute_batch("INSERT INTO schema_migrations (version, description) VALUES (60, 'newer')"));
  }
  log::Capture capture;
  ASSERT_TRUE(init_database(path));
  EXPECT_TRUE(capture.contains(log::Level::Info, "Schema is up to date (v60), skipping repair"));
  EXPECT_FALSE(capture.any_contains("Running migration"));
}

TEST(Migrations, DataStepsRewriteOnlyTheRowsTheyName) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  {
    auto conn = make_database_at(path, 14);
    insert_instance(conn, "a");
    insert_mod(conn, "a", "advancement-plaques", "1.6.9 Forge", "modrinth", "plaques");
    insert_mod(conn, "a", "jei", "Just Enough Items", "modrinth", "jei-fabric");
    insert_mod(conn, "a", "sodium", "Sodium Renderer", "modrinth", "abcd1234");
  }
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  EXPECT_EQ(text(conn,
                 "SELECT name || '|' || source || '|' || COALESCE(source_id, 'null') || '|' || "
                 "COALESCE(icon_url, 'null') FROM mods WHERE slug = 'advancement-plaques'"),
            "advancement-plaques|local|null|null");
  EXPECT_EQ(text(conn, "SELECT source FROM mods WHERE slug = 'jei'"), "local");
  EXPECT_EQ(text(conn, "SELECT source || ':' || source_id FROM mods WHERE slug = 'sodium'"),
            "modrinth:abcd1234");
}

TEST(Migrations, FinalSchemaEnforcesItsConstraints) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  ASSERT_TRUE(init_database(path));
  ConnectionPool pool(path);
  auto pooled = pool.get();
  ASSERT_TRUE(pooled.has_value());
  Connection& conn = **pooled;
  insert_instance(conn, "a");
  insert_instance(conn, "b");
  auto mod = insert_mod(conn, "a", "sodium", "Sodium", "modrinth", "x");
  auto pack = [&](const char* instance, int global) {
    return conn.execute(
        "INSERT INTO resourcepacks (instance_id, is_global, slug, name, version, source, file_name, "
        "installed_at, "
        "updated_at) VALUES (?1, ?2, 'faithful', 'Faithful', '1', 'modrinth', 'f.zip', 'i', 'u')",
        instance, global);
  };
  struct Case {
    const char* what;
    std::function<Status()> run;
    bool accepted;
  };
  auto status = [](auto r) -> Status {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  auto datapack = [&](int global, const char* world) {
    return status(conn.execute(
        "INSERT INTO datapacks (instance_id, is_global, world, slug, name, version, source, file_name, "
        "installed_at, updated_at) VALUES ('a', ?1, ?2, 'dp', 'Dp', '1', 'modrinth', 'dp.zip', 'i', 'u')",
        global, world));
  };
  auto account = [&](const char* id, int active) {
    return status(
        conn.execute("INSERT INTO accounts (id, account_type, username, uuid, is_active) VALUES (?1, "
                     "'offline', ?1, ?1, ?2)",
                     id, active));
  };
  const Case cases[] = {
      {"same mod slug twice in one instance",
       [&] {
         return status(
             conn.execute("INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, "
                          "file_name, installed_at, "
                          "updated_at) VALUES ('a', 'sodium', 'S', '1', '1', 'local', 'x.jar', 'i', 'u')"));
       },
       false},
      {"pack in instance a", [&] { return status(pack("a", 0)); }, true},
      {"same pack in instance b", [&] { return status(pack("b", 0)); }, true},
      {"global pack", [&] { return status(pack(nullptr, 1)); }, true},
      {"second global pack with the slug", [&] { return status(pack(nullptr, 1)); }, false},
      {"global datapack", [&] { return datapack(1, "w1"); }, false},
      {"datapack in world 1", [&] { return datapack(0, "w1"); }, true},
      {"datapack in world 2", [&] { return datapack(0, "w2"); }, true},
      {"active account", [&] { return account("p1", 1); }, true},
      {"second active account", [&] { return account("p2", 1); }, false},
      {"inactive account", [&] { return account("p3", 0); }, true},
      {"instance without memory values",
       [&] {
         return status(
             conn.execute("INSERT INTO instances (id, name, version, loader, instance_type, dir, "
                          "created_at, updated_at) VALUES ('c', 'c', '1', 'vanilla', 'client', "
                          "'/c', 'c', 'u')"));
       },
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run().has_value(), c.accepted) << c.what;
  EXPECT_EQ(count(conn,
                  "SELECT COUNT(*) FROM instances WHERE id = 'c' AND memory_min IS NULL AND "
                  "memory_max IS NULL"),
            1);

  // Deleting an instance takes its rows along, except the play history.
  ASSERT_TRUE(
      conn.execute("INSERT INTO mod_dependencies (mod_id, dependency_slug, dependency_type) VALUES "
                   "(?1, 'fabric-api', 'required')",
                   mod));
  ASSERT_TRUE(
      conn.execute("INSERT INTO crash_history (id, instance_id, crash_time, log_type, problems_json) "
                   "VALUES ('c1', 'a', 't', 'crash', '[]')"));
  ASSERT_TRUE(
      conn.execute("INSERT INTO play_sessions (instance_id, instance_name, started_at, last_seen_at) "
                   "VALUES ('a', 'a', 's', 'l')"));
  ASSERT_TRUE(conn.execute("DELETE FROM instances WHERE id = 'a'"));
  for (const char* table : {"mods", "mod_dependencies", "crash_history", "datapacks"}) {
    EXPECT_EQ(count(conn, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM resourcepacks WHERE instance_id = 'a'"), 0);
  EXPECT_EQ(count(conn, "SELECT COUNT(*) FROM play_sessions"), 1);
}

TEST(Migrations, TableAndColumnChecks) {
  TempDir dir;
  std::string path = (dir / "launcher.db").string();
  ASSERT_TRUE(init_database(path));
  auto conn = open(path);
  struct Case {
    std::string table;
    std::string column;
    std::optional<bool> column_found;  // nothing: the name is refused
  };
  const Case cases[] = {
      {"mods", "latest_changelog", true},
      {"mods", "Latest_Changelog", false},
      {"no_such_table", "id", false},
      {"таблица", "id", false},
      {"mods; DROP TABLE mods", "id", std::nullopt},
      {"mo'ds", "id", std::nullopt},
      {"mods x", "id", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = column_exists(conn, c.table, c.column);
    auto exists = table_exists(conn, c.table);
    if (c.column_found) {
      ASSERT_TRUE(found.has_value()) << c.table;
      EXPECT_EQ(*found, *c.column_found) << c.table << "." << c.column;
      ASSERT_TRUE(exists.has_value());
    } else {
      ASSERT_FALSE(found.has_value()) << c.table;
      EXPECT_EQ(found.error().text, "Invalid table name: " + c.table);
      EXPECT_FALSE(exists.has_value());
    }
  }
  EXPECT_EQ(table_exists(conn, "mods"), true);
}

}  // namespace
}  // namespace corvane::db
