// SPDX-License-Identifier: MIT
// A small RAII layer over the SQLite C API. SQL text is always a fixed string
// of the program; every value from outside reaches SQLite as a bound parameter.
// Every failure is a `LauncherError::database` carrying SQLite's result code
// and message.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::db {

using base::LauncherError;
using base::Result;
using base::Status;

// Raw bytes bound as a BLOB.
struct Blob {
  std::span<const std::uint8_t> bytes;
};

// The error value of the last failed call on `db` (result code and message).
LauncherError sqlite_error(sqlite3* db, int rc);
// An error for a code without a connection (open failures before a handle exists).
LauncherError sqlite_error(int rc);

enum class ColumnType { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

class Statement;

// One result row of a stepped statement; valid until the next step or reset.
// Reads are strict: the stored type must match the requested one (an INTEGER
// may be read as a double), NULL only reads into std::optional, integers must
// fit the requested width and text must be valid UTF-8.
class Row {
 public:
  explicit Row(const Statement& stmt) : stmt_(&stmt) {}

  template <class T>
  Result<T> get(int column) const;

  // Reads columns 0, 1, 2, ... into the given variables, stopping at the first failure.
  template <class... T>
  Status read(T&... out) const {
    return read_from(0, out...);
  }
  // Reads columns first, first + 1, ... the same way.
  template <class... T>
  Status read_at(int first, T&... out) const {
    return read_from(first, out...);
  }

  // Reads columns 0, 1, ... as a pair or tuple (for readers of plain column lists).
  template <class A, class B>
  Result<std::pair<A, B>> read_pair() const {
    std::pair<A, B> out;
    if (auto ok = read(out.first, out.second); !ok) return std::unexpected(std::move(ok.error()));
    return out;
  }

  int column_count() const;
  std::string column_name(int column) const;
  ColumnType column_type(int column) const;

 private:
  template <class T, class... Rest>
  Status read_from(int column, T& first, Rest&... rest) const {
    auto value = get<T>(column);
    if (!value) return std::unexpected(std::move(value.error()));
    first = std::move(*value);
    if constexpr (sizeof...(Rest) > 0) {
      return read_from(column + 1, rest...);
    } else {
      return {};
    }
  }

  Result<std::int64_t> read_int64(int column) const;
  Result<std::int64_t> read_int_range(int column, std::int64_t min, std::int64_t max) const;
  Result<double> read_double(int column) const;
  Result<std::string> read_text(int column) const;
  Result<std::vector<std::uint8_t>> read_blob(int column) const;
  LauncherError conversion_error(int column, std::string_view what) const;
  Status check_column(int column) const;
  Status expect_type(int column, ColumnType want) const;

  const Statement* stmt_;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameter binding, 1-based like SQLite.
  Status bind(int index, std::nullptr_t);
  Status bind(int index, std::nullopt_t) { return bind(index, nullptr); }
  Status bind(int index, std::int64_t value);
  Status bind(int index, double value);
  Status bind(int index, std::string_view value);
  Status bind(int index, Blob value);
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const char* value) {
    return value != nullptr ? bind(index, std::string_view(value)) : bind(index, nullptr);
  }
  Status bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Status bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  Status bind(int index, float value) { return bind(index, static_cast<double>(value)); }
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  // Binds the values to parameters 1..n.
  template <class... A>
  Status bind_all(const A&... values) {
    Status status;
    int index = 1;
    ((status = status ? bind(index++, values) : status), ...);
    return status;
  }

  // Runs one step: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps until done (for statements that return no rows).
  Status run();
  // Makes the statement ready to run again and clears its bindings.
  void reset();

  Row row() const { return Row(*this); }
  sqlite3_stmt* handle() const { return stmt_; }
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One open SQLite connection. Used by one thread at a time.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens (and with SQLITE_OPEN_CREATE creates) the file. A path holding a NUL
  // character cannot reach SQLite and fails before anything is opened.
  static Result<Connection> open(std::string_view path, int flags);

  // Runs a batch of fixed statements, separated by semicolons. Never pass text
  // that holds outside input: that goes through `execute` with parameters.
  Status execute_batch(std::string_view sql);

  Result<Statement> prepare(std::string_view sql);

  // Prepares, binds and runs a statement that returns no rows; gives the number
  // of rows it changed.
  template <class... A>
  Result<std::int64_t> execute(std::string_view sql, const A&... params) {
    auto stmt = prepare_bound(sql, params...);
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    if (auto done = stmt->run(); !done) return std::unexpected(std::move(done.error()));
    return changes();
  }

  // The first row through `reader`, or nothing when the statement returns no row.
  template <class F, class... A>
  auto query_optional(std::string_view sql, F&& reader, const A&... params)
      -> Result<std::optional<typename std::invoke_result_t<F&, const Row&>::value_type>> {
    using T = typename std::invoke_result_t<F&, const Row&>::value_type;
    auto rows = collect(sql, reader, 1, params...);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (rows->empty()) return std::optional<T>{};
    return std::optional<T>(std::move(rows->front()));
  }

  // The first column of the first row, or nothing when there is no row.
  template <class T, class... A>
  Result<std::optional<T>> query_value(std::string_view sql, const A&... params) {
    return query_optional(
        sql, [](const Row& row) { return row.get<T>(0); }, params...);
  }

  // Every row through `reader`, in the statement's order; the first row that
  // fails to convert fails the whole list.
  template <class F, class... A>
  auto query_all(std::string_view sql, F&& reader, const A&... params) {
    return collect(sql, reader, SIZE_MAX, params...);
  }

  // True when no transaction is open on this connection.
  bool autocommit() const;
  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  sqlite3* handle() const { return db_; }

 private:
  template <class F, class... A>
  auto collect(std::string_view sql, F& reader, std::size_t max_rows, const A&... params)
      -> Result<std::vector<typename std::invoke_result_t<F&, const Row&>::value_type>> {
    using T = typename std::invoke_result_t<F&, const Row&>::value_type;
    auto stmt = prepare_bound(sql, params...);
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    std::vector<T> out;
    while (out.size() < max_rows) {
      auto has_row = stmt->step();
      if (!has_row) return std::unexpected(std::move(has_row.error()));
      if (!*has_row) break;
      auto value = reader(stmt->row());
      if (!value) return std::unexpected(std::move(value.error()));
      out.push_back(std::move(*value));
    }
    return out;
  }

  template <class... A>
  Result<Statement> prepare_bound(std::string_view sql, const A&... params) {
    auto stmt = prepare(sql);
    if (!stmt) return stmt;
    if (auto bound = stmt->bind_all(params...); !bound) return std::unexpected(std::move(bound.error()));
    return stmt;
  }

  sqlite3* db_ = nullptr;
};

template <class T>
Result<T> Row::get(int column) const {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return read_int64(column);
  } else if constexpr (std::is_same_v<T, bool>) {
    auto v = read_int_range(column, INT32_MIN, INT32_MAX);
    if (!v) return std::unexpected(std::move(v.error()));
    return *v != 0;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    auto v = read_int64(column);
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<std::uint64_t>(*v);
  } else if constexpr (std::is_integral_v<T>) {
    auto v = read_int_range(column, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<T>(*v);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_double(column);
  } else if constexpr (std::is_same_v<T, float>) {
    auto v = read_double(column);
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<float>(*v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_text(column);
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return read_blob(column);
  } else {
    // std::optional<U>: NULL reads as nothing, anything else as U would.
    using U = typename T::value_type;
    if (auto ok = check_column(column); !ok) return std::unexpected(std::move(ok.error()));
    if (column_type(column) == ColumnType::Null) return T{};
    auto v = get<U>(column);
    if (!v) return std::unexpected(std::move(v.error()));
    return T(std::move(*v));
  }
}

}  // namespace corvane::db
