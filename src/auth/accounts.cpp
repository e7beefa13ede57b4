// SPDX-License-Identifier: MIT
#include "auth/accounts.hpp"

#include <chrono>

#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::app::auth {
namespace {

using base::Result;

constexpr std::string_view kAccountColumns =
    "SELECT id, account_type, username, uuid, is_active, added_at, last_used_at FROM accounts ";

Result<Account> read_account(const db::Row& row) {
  Account account;
  if (auto ok = row.read(account.id, account.account_type, account.username, account.uuid, account.is_active,
                         account.added_at, account.last_used_at);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return account;
}

}  // namespace

Result<std::optional<Account>> get_active_account() {
  return db::run_db([](db::Connection& conn) -> Result<std::optional<Account>> {
    return conn.query_optional(std::string(kAccountColumns) + "WHERE is_active = 1", read_account);
  });
}

Result<Account> upsert_account(std::string_view account_type, std::string_view username,
                               std::string_view uuid, bool make_active) {
  return db::run_db([&](db::Connection& conn) -> Result<Account> {
    auto tx = db::begin_immediate_transaction(conn);
    if (!tx) return std::unexpected(std::move(tx.error()));
    const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
    auto existing = conn.query_value<std::string>(
        "SELECT id FROM accounts WHERE account_type = ?1 AND uuid = ?2", account_type, uuid);
    if (!existing) return std::unexpected(std::move(existing.error()));
    std::string id;
    if (*existing) {
      id = **existing;
      auto updated = conn.execute("UPDATE accounts SET username = ?2, last_used_at = ?3 WHERE id = ?1", id,
                                  username, now);
      if (!updated) return std::unexpected(std::move(updated.error()));
    } else {
      id = base::gen_short_id(12);
      auto inserted = conn.execute(
          "INSERT INTO accounts (id, account_type, username, uuid, is_active, added_at, last_used_at) "
          "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5)",
          id, account_type, username, uuid, now);
      if (!inserted) return std::unexpected(std::move(inserted.error()));
    }
    if (make_active) {
      // Cleared first: the table allows one active row only.
      if (auto cleared = conn.execute("UPDATE accounts SET is_active = 0 WHERE is_active = 1"); !cleared) {
        return std::unexpected(std::move(cleared.error()));
      }
      if (auto marked = conn.execute("UPDATE accounts SET is_active = 1 WHERE id = ?1", id); !marked) {
        return std::unexpected(std::move(marked.error()));
      }
    }
    auto row = conn.query_optional(std::string(kAccountColumns) + "WHERE id = ?1", read_account, id);
    if (!row) return std::unexpected(std::move(row.error()));
    if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
    return std::move(**row);
  });
}

std::expected<void, std::string> update_account_profile(std::string_view id, std::string_view username,
                                                        std::string_view uuid) {
  auto updated = db::run_db([&](db::Connection& conn) -> base::Status {
    auto changed =
        conn.execute("UPDATE accounts SET username = ?2, uuid = ?3 WHERE id = ?1", id, username, uuid);
    if (!changed) return std::unexpected(std::move(changed.error()));
    return {};
  });
  if (!updated) return std::unexpected(updated.error().display());
  return {};
}

}  // namespace corvane::app::auth
