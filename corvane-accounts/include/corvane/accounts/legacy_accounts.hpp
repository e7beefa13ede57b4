// SPDX-License-Identifier: MIT
// Carries the single account of older versions (the `auth_type` and
// `default_username` settings and the fixed-key tokens) into the accounts
// table, once, while that table is empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

// The secret under `key`; none when it is not stored, or when the store
// fails (that is logged). Never fails.
std::optional<std::string> read_account_secret(settings::SecretsStore& secrets, std::string_view key);

// Does nothing when any account exists; otherwise makes the old Microsoft,
// Ely.by and offline identities accounts, moves their tokens to the
// per-account keys and activates the one the old `auth_type` chose. Each store
// operation is its own job on the blocking pool.
base::Status migrate_legacy_accounts(settings::SecretsStore& secrets);

}  // namespace corvane::accounts
