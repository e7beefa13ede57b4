// SPDX-License-Identifier: MIT
#include "corvane/db/pool.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>
#include <vector>

#include "corvane/testing/files.hpp"

namespace corvane::db {
namespace {

using corvane::testing::TempDir;

std::int64_t pragma(Connection& conn, const char* sql) {
  auto v = conn.query_value<std::int64_t>(sql);
  EXPECT_TRUE(v.has_value());
  return v && *v ? **v : -1;
}

class PoolTest : public ::testing::Test {
 protected:
  TempDir dir;
  ConnectionPool pool{(dir / "launcher.db").string()};
};

TEST_F(PoolTest, NewConnectionGetsSettingsAndReuseSkipsThem) {
  sqlite3* first = nullptr;
  {
    auto conn = pool.get();
    ASSERT_TRUE(conn.has_value()) << conn.error().display();
    EXPECT_EQ(pragma(**conn, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(pragma(**conn, "PRAGMA cache_size"), -8000);
    EXPECT_EQ(pragma(**conn, "PRAGMA busy_timeout"), 5000);
    // A changed setting survives the trip through the pool, which shows the
    // settings are not applied again on reuse.
    ASSERT_TRUE((*conn)->execute_batch("PRAGMA cache_size = -100"));
    first = (*conn)->handle();
  }
  EXPECT_EQ(pool.idle_count(), 1u);
  auto again = pool.get();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->handle(), first);
  EXPECT_EQ(pragma(**again, "PRAGMA cache_size"), -100);
  EXPECT_EQ(pool.idle_count(), 0u);
}

TEST_F(PoolTest, MostRecentlyReleasedIsReusedFirst) {
  auto a = pool.get(), b = pool.get(), c = pool.get();
  ASSERT_TRUE(a && b && c);
  sqlite3* c_handle = (*c)->handle();
  { auto drop = std::move(*a); }
  { auto drop = std::move(*b); }
  { auto drop = std::move(*c); }
  EXPECT_EQ(pool.idle_count(), 3u);
  auto next = pool.get();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ((*next)->handle(), c_handle);
}

TEST_F(PoolTest, KeepsAtMostEightIdleUnderConcurrentUse) {
  std::vector<PooledConn> held;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&] {
      auto conn = pool.get();
      ASSERT_TRUE(conn.has_value());
      std::lock_guard lock(mutex);
      held.push_back(std::move(*conn));
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(held.size(), 20u);
  EXPECT_EQ(pool.idle_count(), 0u);
  held.clear();
  EXPECT_EQ(pool.idle_count(), kMaxIdleConnections);
}

TEST_F(PoolTest, ReleaseRollsBackAnOpenTransaction) {
  {
    auto conn = pool.get();
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE((*conn)->execute_batch("CREATE TABLE t(x INTEGER)"));
    ASSERT_TRUE((*conn)->execute_batch("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
  }
  auto conn = pool.get();
  ASSERT_TRUE(conn.has_value());
  EXPECT_TRUE((*conn)->autocommit());
  EXPECT_EQ(pragma(**conn, "SELECT COUNT(*) FROM t"), 0);
}

TEST_F(PoolTest, TransactionCommitsOrRollsBack) {
  auto conn = pool.get();
  ASSERT_TRUE(conn.has_value());
  Connection& c = **conn;
  ASSERT_TRUE(c.execute_batch("CREATE TABLE t(x INTEGER)"));
  {
    auto tx = begin_immediate_transaction(c);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?)", 1));
    ASSERT_TRUE(tx->commit());
    // A committed guard issues no ROLLBACK: a transaction opened after the
    // commit survives the guard's drop.
    ASSERT_TRUE(c.execute_batch("BEGIN"));
  }
  EXPECT_FALSE(c.autocommit());
  ASSERT_TRUE(c.execute_batch("ROLLBACK"));
  {
    auto tx = begin_immediate_transaction(c);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?)", 2));
  }
  EXPECT_TRUE(c.autocommit());
  auto failed = with_transaction(c, [](Connection& cc) -> Status {
    if (auto r = cc.execute("INSERT INTO t VALUES (?)", 3); !r) return std::unexpected(r.error());
    return std::unexpected(LauncherError::invalid_config("stop"));
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "stop");
  EXPECT_EQ(pragma(c, "SELECT COUNT(*) FROM t"), 1);
  EXPECT_EQ(pragma(c, "SELECT MAX(x) FROM t"), 1);
}

TEST_F(PoolTest, BusyWriterFailsWithDatabaseError) {
  auto a = pool.get(), b = pool.get();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE((*b)->execute_batch("PRAGMA busy_timeout = 0"));
  auto tx = begin_immediate_transaction(**a);
  ASSERT_TRUE(tx.has_value());
  auto second = begin_immediate_transaction(**b);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code(), "DATABASE_ERROR");
  EXPECT_EQ(second.error().db_code, SQLITE_BUSY);
}

TEST(PoolFailures, OpenFailuresAddNothingToThePool) {
  TempDir dir;
  std::string nul_path = (dir / "a").string();
  nul_path.push_back('\0');
  nul_path += "b";
  for (const std::string& path : {(dir / "missing/launcher.db").string(), nul_path}) {
    ConnectionPool pool(path);
    auto conn = pool.get();
    ASSERT_FALSE(conn.has_value()) << path;
    EXPECT_EQ(conn.error().code(), "DATABASE_ERROR");
    EXPECT_EQ(pool.idle_count(), 0u);
  }
}

TEST(PoolFailures, ProcessPoolNeedsThePath) {
  auto conn = get_pooled_conn();
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error().display(), "Join error: DB path not initialized");
}

}  // namespace
}  // namespace corvane::db
