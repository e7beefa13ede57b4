// SPDX-License-Identifier: MIT
// Connections to launcher.db: the process-wide path, the pool of idle
// connections and the write-transaction guard.
//
// Each unit of database work takes a `PooledConn` at its start, runs one
// statement or one transaction and lets the handle go; the connection then
// returns to the pool (rolled back first if a transaction was left open).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// Open flags of every pooled connection: read-write, create, URI names, no mutex.
inline constexpr int kPoolOpenFlags = 0x8046;
// Idle connections kept open at most.
inline constexpr std::size_t kMaxIdleConnections = 8;

class ConnectionPool;

// Owns one connection taken from a pool and gives it back when dropped.
// Movable between threads, used by one at a time.
class PooledConn {
 public:
  PooledConn(ConnectionPool* pool, Connection conn) : pool_(pool), conn_(std::move(conn)) {}
  PooledConn(PooledConn&& other) noexcept
      : pool_(std::exchange(other.pool_, nullptr)), conn_(std::move(other.conn_)) {}
  PooledConn& operator=(PooledConn&& other) noexcept;
  PooledConn(const PooledConn&) = delete;
  PooledConn& operator=(const PooledConn&) = delete;
  ~PooledConn() { release(); }

  Connection& operator*();
  Connection* operator->() { return &**this; }

 private:
  void release();

  ConnectionPool* pool_;
  Connection conn_;
};

// A stack of at most `kMaxIdleConnections` idle connections to one file. The
// most recently released connection is reused first; connections in use are
// not counted, so taking never waits.
class ConnectionPool {
 public:
  explicit ConnectionPool(std::string path) : path_(std::move(path)) {}
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Reuses an idle connection as it is, or opens a new one and applies the
  // connection settings (foreign keys on, 8000 KiB page cache, 5 s busy timeout).
  Result<PooledConn> get();

  std::size_t idle_count() const;
  const std::string& path() const { return path_; }

 private:
  friend class PooledConn;
  void give_back(Connection conn);

  std::string path_;
  mutable std::mutex mutex_;
  std::vector<Connection> idle_;
};

// Stores the process-wide database path once; false when it was stored already.
bool set_database_path(std::string path);
// Takes a connection from the process-wide pool. Fails with the Join error
// "DB path not initialized" when the path was never stored.
Result<PooledConn> get_pooled_conn();

// Runs `work(Connection&)` on a pooled connection as one job on the blocking
// pool; `work` returns a Result or Status, which reaches the caller unchanged.
template <class F>
auto run_db(F&& work) -> std::invoke_result_t<F&, Connection&> {
  using R = std::invoke_result_t<F&, Connection&>;
  return base::rt::run_blocking([&work]() -> R {
    auto conn = get_pooled_conn();
    if (!conn) return std::unexpected(std::move(conn.error()));
    return work(**conn);
  });
}

// The guard of a write transaction begun with "BEGIN IMMEDIATE": dropped
// before a successful commit, it rolls the transaction back.
class Transaction {
 public:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Runs "COMMIT". On failure the guard stays armed and rolls back when dropped.
  Status commit();

 private:
  Connection* conn_;
};

Result<Transaction> begin_immediate_transaction(Connection& conn);

// Runs `work(Connection&)` inside one write transaction and commits when it
// succeeds; a failure of `work` rolls back and is returned as it is.
template <class F>
auto with_transaction(Connection& conn, F&& work) -> std::invoke_result_t<F&, Connection&> {
  auto tx = begin_immediate_transaction(conn);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto result = work(conn);
  if (!result) return result;
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return result;
}

}  // namespace corvane::db
