// SPDX-License-Identifier: MIT
#include "corvane/accounts/accounts.hpp"

#include <fmt/format.h>

#include <chrono>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::accounts {
namespace {

namespace log = base::log;
using base::Result;

constexpr std::string_view kLogTarget = "corvane_lib::auth::accounts";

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

std::string now_text() { return base::rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace

Result<std::vector<Account>> fetch_all_accounts() {
  return db::run_db([](db::Connection& conn) -> Result<std::vector<Account>> {
    return conn.query_all(
        std::string(kAccountColumns) + "ORDER BY is_active DESC, last_used_at DESC, added_at ASC",
        read_account);
  });
}

Result<std::optional<Account>> get_active_account() {
  return db::run_db([](db::Connection& conn) -> Result<std::optional<Account>> {
    return conn.query_optional(std::string(kAccountColumns) + "WHERE is_active = 1", read_account);
  });
}

Result<std::optional<Account>> fetch_account_by_id(std::string_view id) {
  return db::run_db([&](db::Connection& conn) -> Result<std::optional<Account>> {
    return conn.query_optional(std::string(kAccountColumns) + "WHERE id = ?1", read_account, id);
  });
}

Result<std::optional<Account>> fetch_account_by_identity(std::string_view account_type,
                                                         std::string_view uuid) {
  return db::run_db([&](db::Connection& conn) -> Result<std::optional<Account>> {
    return conn.query_optional(std::string(kAccountColumns) + "WHERE account_type = ?1 AND uuid = ?2",
                               read_account, account_type, uuid);
  });
}

std::string ely_access_token_key(std::string_view account_id) {
  return fmt::format("ely_by_access_token_{}", account_id);
}
std::string microsoft_refresh_token_key(std::string_view account_id) {
  return fmt::format("microsoft_refresh_token_{}", account_id);
}
std::string microsoft_account_cache_key(std::string_view account_id) {
  return fmt::format("microsoft_account_cache_{}", account_id);
}

std::vector<std::string> account_secret_keys(const Account& account) {
  if (account.account_type == "ely_by") return {ely_access_token_key(account.id)};
  if (account.account_type == "microsoft") {
    return {microsoft_refresh_token_key(account.id), microsoft_account_cache_key(account.id)};
  }
  return {};
}

base::Status delete_account(const Account& account, settings::SecretsStore& secrets) {
  for (const std::string& key : account_secret_keys(account)) {
    if (auto removed = base::rt::run_blocking([&] { secrets.remove_secret(key); }); !removed) {
      log::warn(kLogTarget, "[accounts] Не удалось удалить секрет {}: {}", key, removed.error().text);
    }
  }
  return db::run_db([&](db::Connection& conn) -> base::Status {
    return db::with_transaction(conn, [&](db::Connection& tx) -> base::Status {
      if (auto deleted = tx.execute("DELETE FROM accounts WHERE id = ?1", account.id); !deleted) {
        return std::unexpected(std::move(deleted.error()));
      }
      if (!account.is_active) return {};
      // A failed look-up leaves no account active; the removal still stands.
      auto next = tx.query_value<std::string>(
          "SELECT id FROM accounts ORDER BY last_used_at DESC, added_at ASC LIMIT 1");
      if (!next || !*next) return {};
      if (auto marked = tx.execute("UPDATE accounts SET is_active = 1 WHERE id = ?1", **next); !marked) {
        return std::unexpected(std::move(marked.error()));
      }
      return {};
    });
  });
}

Result<Account> upsert_account(std::string_view account_type, std::string_view username,
                               std::string_view uuid, bool make_active) {
  auto stored = db::run_db([&](db::Connection& conn) -> base::Status {
    const std::string now = now_text();
    return db::with_transaction(conn, [&](db::Connection& tx) -> base::Status {
      // A failed look-up counts as no row: the insert then meets the identity's
      // unique key and reports the database error itself.
      auto existing = tx.query_value<std::string>(
          "SELECT id FROM accounts WHERE account_type = ?1 AND uuid = ?2", account_type, uuid);
      std::string id;
      if (existing && *existing) {
        id = **existing;
        auto updated = tx.execute("UPDATE accounts SET username = ?2, last_used_at = ?3 WHERE id = ?1", id,
                                  username, now);
        if (!updated) return std::unexpected(std::move(updated.error()));
      } else {
        id = base::random_uuid_v4();
        auto inserted = tx.execute(
            "INSERT INTO accounts (id, account_type, username, uuid, is_active, added_at, last_used_at)\n"
            "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5)",
            id, account_type, username, uuid, now);
        if (!inserted) return std::unexpected(std::move(inserted.error()));
      }
      if (!make_active) return {};
      // Cleared first: the table allows one active row only.
      if (auto cleared = tx.execute("UPDATE accounts SET is_active = 0 WHERE is_active = 1"); !cleared) {
        return std::unexpected(std::move(cleared.error()));
      }
      if (auto marked = tx.execute("UPDATE accounts SET is_active = 1 WHERE id = ?1", id); !marked) {
        return std::unexpected(std::move(marked.error()));
      }
      return {};
    });
  });
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto row = fetch_account_by_identity(account_type, uuid);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(base::LauncherError::invalid_config("Аккаунт не сохранился"));
  return std::move(**row);
}

base::Status activate_account(std::string_view id) {
  return db::run_db([&](db::Connection& conn) -> base::Status {
    return db::with_transaction(conn, [&](db::Connection& tx) -> base::Status {
      const std::string now = now_text();
      if (auto cleared = tx.execute("UPDATE accounts SET is_active = 0 WHERE is_active = 1"); !cleared) {
        return std::unexpected(std::move(cleared.error()));
      }
      auto marked = tx.execute("UPDATE accounts SET is_active = 1, last_used_at = ?2 WHERE id = ?1", id, now);
      if (!marked) return std::unexpected(std::move(marked.error()));
      // Rolling back restores the account that was active before.
      if (*marked == 0) {
        return std::unexpected(
            base::LauncherError::invalid_config(fmt::format("Аккаунт не найден: {}", base::capped_echo(id))));
      }
      return {};
    });
  });
}

base::Status update_account_identity(std::string_view id, std::string_view username, std::string_view uuid) {
  return db::run_db([&](db::Connection& conn) -> base::Status {
    auto changed =
        conn.execute("UPDATE accounts SET username = ?2, uuid = ?3 WHERE id = ?1", id, username, uuid);
    if (!changed) return std::unexpected(std::move(changed.error()));
    return {};
  });
}

std::expected<void, std::string> update_account_profile(std::string_view id, std::string_view username,
                                                        std::string_view uuid) {
  if (auto updated = update_account_identity(id, username, uuid); !updated) {
    return std::unexpected(updated.error().display());
  }
  return {};
}

}  // namespace corvane::accounts
