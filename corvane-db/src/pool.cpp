// SPDX-License-Identifier: MIT
#include "corvane/db/pool.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane::db {

namespace {

// The path is written once and then only read, so the pool built with it
// lives for the rest of the process (idle connections stay open until exit;
// a handle released during shut-down still finds its pool).
std::mutex g_path_mutex;
ConnectionPool* g_pool = nullptr;

ConnectionPool* global_pool() {
  std::lock_guard lock(g_path_mutex);
  return g_pool;
}

}  // namespace

PooledConn& PooledConn::operator=(PooledConn&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = std::exchange(other.pool_, nullptr);
    conn_ = std::move(other.conn_);
  }
  return *this;
}

Connection& PooledConn::operator*() {
  if (conn_.handle() == nullptr) {
    // Only a use after release gets here, which correct code never does.
    std::fputs("PooledConn already returned\n", stderr);
    std::abort();
  }
  return conn_;
}

void PooledConn::release() {
  if (conn_.handle() == nullptr) return;
  Connection conn = std::move(conn_);
  // A connection with an open transaction never goes back as it is: the next
  // user would see (and could commit) someone else's half-done changes.
  if (!conn.autocommit() && !conn.execute_batch("ROLLBACK")) return;
  if (pool_ != nullptr) pool_->give_back(std::move(conn));
}

Result<PooledConn> ConnectionPool::get() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      Connection conn = std::move(idle_.back());
      idle_.pop_back();
      return PooledConn(this, std::move(conn));
    }
  }
  auto conn = Connection::open(path_, kPoolOpenFlags);
  if (!conn) return std::unexpected(std::move(conn.error()));
  if (auto set = conn->execute_batch(
          "PRAGMA foreign_keys = ON; PRAGMA cache_size = -8000; PRAGMA busy_timeout = 5000;");
      !set) {
    return std::unexpected(std::move(set.error()));
  }
  return PooledConn(this, std::move(*conn));
}

std::size_t ConnectionPool::idle_count() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void ConnectionPool::give_back(Connection conn) {
  std::unique_lock lock(mutex_);
  if (idle_.size() < kMaxIdleConnections) {
    idle_.push_back(std::move(conn));
    return;
  }
  lock.unlock();
  // `conn` closes here, outside the lock.
}

bool set_database_path(std::string path) {
  std::lock_guard lock(g_path_mutex);
  if (g_pool != nullptr) return false;
  g_pool = new ConnectionPool(std::move(path));  // NOLINT: deliberately never freed
  return true;
}

Result<PooledConn> get_pooled_conn() {
  ConnectionPool* pool = global_pool();
  if (pool == nullptr) return std::unexpected(LauncherError::from_join_error("DB path not initialized"));
  return pool->get();
}

Transaction::~Transaction() {
  if (conn_ != nullptr && !conn_->autocommit()) (void)conn_->execute_batch("ROLLBACK");
}

Status Transaction::commit() {
  if (conn_ == nullptr)
    return std::unexpected(LauncherError::database(SQLITE_MISUSE, "transaction already committed"));
  if (auto done = conn_->execute_batch("COMMIT"); !done) return done;
  conn_ = nullptr;
  return {};
}

Result<Transaction> begin_immediate_transaction(Connection& conn) {
  if (auto begun = conn.execute_batch("BEGIN IMMEDIATE"); !begun)
    return std::unexpected(std::move(begun.error()));
  return Transaction(conn);
}

}  // namespace corvane::db
