// SPDX-License-Identifier: MIT
#include "corvane/db/sqlite.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include "corvane/base/utils.hpp"

namespace corvane::db {

namespace {

std::string_view type_name(ColumnType type) {
  switch (type) {
    case ColumnType::Integer: return "Integer";
    case ColumnType::Real: return "Real";
    case ColumnType::Text: return "Text";
    case ColumnType::Blob: return "Blob";
    case ColumnType::Null: return "Null";
  }
  return "Unknown";
}

}  // namespace

LauncherError sqlite_error(sqlite3* db, int rc) {
  // The message belongs to the connection's last failure; a code with no
  // connection (or a stale message) falls back to SQLite's text for the code.
  const char* msg = db != nullptr && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return LauncherError::database(rc & 0xFF, msg != nullptr ? msg : "unknown error");
}

LauncherError sqlite_error(int rc) { return sqlite_error(nullptr, rc); }

// ---- Row

int Row::column_count() const { return sqlite3_column_count(stmt_->handle()); }

std::string Row::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_->handle(), column);
  return name != nullptr ? name : "";
}

ColumnType Row::column_type(int column) const {
  return static_cast<ColumnType>(sqlite3_column_type(stmt_->handle(), column));
}

LauncherError Row::conversion_error(int column, std::string_view what) const {
  return LauncherError::database(SQLITE_MISMATCH,
                                 fmt::format("{} at index: {}, name: {}", what, column, column_name(column)));
}

Status Row::check_column(int column) const {
  if (column < 0 || column >= column_count()) {
    return std::unexpected(
        LauncherError::database(SQLITE_RANGE, fmt::format("Invalid column index: {}", column)));
  }
  return {};
}

Status Row::expect_type(int column, ColumnType want) const {
  if (auto ok = check_column(column); !ok) return ok;
  if (auto type = column_type(column); type != want) {
    return std::unexpected(conversion_error(column, fmt::format("Invalid column type {}", type_name(type))));
  }
  return {};
}

Result<std::int64_t> Row::read_int64(int column) const {
  if (auto ok = expect_type(column, ColumnType::Integer); !ok) return std::unexpected(std::move(ok.error()));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_->handle(), column));
}

Result<std::int64_t> Row::read_int_range(int column, std::int64_t min, std::int64_t max) const {
  auto v = read_int64(column);
  if (v && (*v < min || *v > max)) {
    return std::unexpected(conversion_error(column, fmt::format("Integer {} out of range", *v)));
  }
  return v;
}

Result<double> Row::read_double(int column) const {
  if (check_column(column) && column_type(column) == ColumnType::Real) {
    return sqlite3_column_double(stmt_->handle(), column);
  }
  auto v = read_int64(column);
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<double>(*v);
}

Result<std::string> Row::read_text(int column) const {
  if (auto ok = expect_type(column, ColumnType::Text); !ok) return std::unexpected(std::move(ok.error()));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_->handle(), column));
  std::string text(data != nullptr ? data : "",
                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_->handle(), column)));
  if (!base::is_valid_utf8(text)) return std::unexpected(conversion_error(column, "Invalid UTF-8 text"));
  return text;
}

Result<std::vector<std::uint8_t>> Row::read_blob(int column) const {
  if (auto ok = expect_type(column, ColumnType::Blob); !ok) return std::unexpected(std::move(ok.error()));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_->handle(), column));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_->handle(), column));
  return std::vector<std::uint8_t>(data, data + size);
}

// ---- Statement

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

namespace {
Status bind_result(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(sqlite_error(db, rc));
}
}  // namespace

Status Statement::bind(int index, std::nullptr_t) {
  return bind_result(db_, sqlite3_bind_null(stmt_, index));
}

Status Statement::bind(int index, std::int64_t value) {
  return bind_result(db_, sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind(int index, double value) {
  return bind_result(db_, sqlite3_bind_double(stmt_, index, value));
}

Status Statement::bind(int index, std::string_view value) {
  return bind_result(
      db_, sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, Blob value) {
  return bind_result(
      db_, sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The statement's own error code carries the extended code since SQLite 3.7.
  auto err = sqlite_error(db_, rc);
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(err));
}

Status Statement::run() {
  while (true) {
    auto more = step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// ---- Connection

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

Result<Connection> Connection::open(std::string_view path, int flags) {
  if (auto nul = path.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(LauncherError::database(
        SQLITE_MISUSE, fmt::format("nul byte found in provided data at position: {}", nul)));
  }
  std::string owned(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(owned.c_str(), &db, flags, nullptr);
  Connection conn(db);  // closes the handle on failure as well
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(db, rc));
  // Extended codes let callers tell a busy snapshot from a plain busy database.
  sqlite3_extended_result_codes(db, 1);
  return conn;
}

Status Connection::execute_batch(std::string_view sql) {
  std::string owned(sql);
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return {};
  std::string text = msg != nullptr ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return std::unexpected(LauncherError::database(rc & 0xFF, std::move(text)));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(sqlite_error(db_, rc));
  }
  return Statement(db_, stmt);
}

bool Connection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

}  // namespace corvane::db
