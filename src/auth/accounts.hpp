// SPDX-License-Identifier: MIT
// The player accounts the launcher knows (the `accounts` table): at most one
// row is active, and a launch always plays as that one.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::app::auth {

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

// The active row, or none when no account is active. One job on the blocking pool.
base::Result<std::optional<Account>> get_active_account();

// Finds the row by (type, uuid) and renews its name and last use, or adds it
// inactive; with `make_active` it becomes the only active row. One transaction
// on the blocking pool; returns the row as stored.
base::Result<Account> upsert_account(std::string_view account_type, std::string_view username,
                                     std::string_view uuid, bool make_active);

// Renames the row and changes its profile UUID (a missing row changes
// nothing). One job on the blocking pool; the error is the database's text.
std::expected<void, std::string> update_account_profile(std::string_view id, std::string_view username,
                                                        std::string_view uuid);

}  // namespace corvane::app::auth
