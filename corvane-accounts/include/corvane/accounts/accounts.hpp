// SPDX-License-Identifier: MIT
// The player accounts the launcher knows (the `accounts` table): at most one
// row is active, and a launch always plays as that one.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

struct Account {
  std::string id;
  std::string account_type;  // "offline", "microsoft" or "ely_by"
  std::string username;
  std::string uuid;
  bool is_active = false;
  std::string added_at;
  std::optional<std::string> last_used_at;
  bool operator==(const Account&) const = default;
};
CORVANE_RECORD(Account, "Account", field(&Account::id, "id"), field(&Account::account_type, "account_type"),
               field(&Account::username, "username"), field(&Account::uuid, "uuid"),
               field(&Account::is_active, "is_active"), field(&Account::added_at, "added_at"),
               field(&Account::last_used_at, "last_used_at"))

// Every account: the active one first, then by most recent use, ties by the
// oldest addition. Each read below is one job on the blocking pool.
base::Result<std::vector<Account>> fetch_all_accounts();

// The active row, or none when no account is active.
base::Result<std::optional<Account>> get_active_account();

// The row of an id, none when there is none.
base::Result<std::optional<Account>> fetch_account_by_id(std::string_view id);

// The row of an identity (type and profile UUID), none when there is none.
base::Result<std::optional<Account>> fetch_account_by_identity(std::string_view account_type,
                                                               std::string_view uuid);

// Finds the row by (type, uuid) and renews its name and last use, or adds it
// inactive; with `make_active` it becomes the only active row. One transaction
// on the blocking pool; returns the row as read back after the commit.
base::Result<Account> upsert_account(std::string_view account_type, std::string_view username,
                                     std::string_view uuid, bool make_active);

// Makes the account the only active one and stamps its last use; an unknown
// id fails with "Аккаунт не найден: {id}" and the active account stays.
base::Status activate_account(std::string_view id);

// Renames the row and changes its profile UUID (a missing row changes
// nothing). One job on the blocking pool.
base::Status update_account_identity(std::string_view id, std::string_view username, std::string_view uuid);

// Secrets-store keys of an account's tokens.
std::string ely_access_token_key(std::string_view account_id);
std::string microsoft_refresh_token_key(std::string_view account_id);
std::string microsoft_account_cache_key(std::string_view account_id);

// The secrets an account owns, in the order they are removed with it.
std::vector<std::string> account_secret_keys(const Account& account);

// Removes the account's secrets (a failure is logged and the removal goes on),
// then its row; when it was the active one, the most recently used remaining
// account becomes active. The row work is one transaction on the blocking pool.
base::Status delete_account(const Account& account, settings::SecretsStore& secrets);

// `update_account_identity` for the sign-in flows, whose failures are texts.
std::expected<void, std::string> update_account_profile(std::string_view id, std::string_view username,
                                                        std::string_view uuid);

}  // namespace corvane::accounts
