// SPDX-License-Identifier: MIT
// Bodies of the secrets commands of the interface, and the move of secrets
// that older versions kept in plain text into the store.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::settings {

using base::Result;
using base::Status;

struct LegacyMigrationResult {
  bool ely_by_token_migrated = false;
  std::uint32_t rcon_passwords_migrated = 0;
  std::string backend_used;
};
CORVANE_RECORD(LegacyMigrationResult, "LegacyMigrationResult",
               field(&LegacyMigrationResult::ely_by_token_migrated, "ely_by_token_migrated"),
               field(&LegacyMigrationResult::rcon_passwords_migrated, "rcon_passwords_migrated"),
               field(&LegacyMigrationResult::backend_used, "backend_used"))

// Keys the generic commands may touch: those of the sign-in, RCON and catalogue features.
Status check_secret_namespace(std::string_view key);

StorageTestResult test_secure_storage(SecretsStore& store);
std::string get_storage_backend(SecretsStore& store);
bool has_secret(SecretsStore& store, std::string_view key);
Result<std::optional<std::string>> get_secret(SecretsStore& store, std::string_view key);
Status store_secret(SecretsStore& store, std::string_view key, std::string_view value);
Status delete_secret(SecretsStore& store, std::string_view key);

Result<std::optional<std::string>> get_rcon_password(SecretsStore& store, std::string_view instance_id);
Status store_rcon_password(SecretsStore& store, std::string_view instance_id, std::string_view password);
Status delete_rcon_password(SecretsStore& store, std::string_view instance_id);

bool has_auth_token(SecretsStore& store);
Result<std::optional<std::string>> get_auth_token(SecretsStore& store);
Status store_auth_token(SecretsStore& store, std::string_view token);
Status delete_auth_token(SecretsStore& store);

// `migrate_legacy_secrets`: runs the migration as one job on the blocking pool.
Result<LegacyMigrationResult> migrate_legacy_secrets(SecretsStore& store);
// The commands on the process-wide store.
StorageTestResult test_secure_storage_command();
std::string get_storage_backend_command();
bool has_secret_command(std::string key);
Result<std::optional<std::string>> get_secret_command(std::string key);
Status store_secret_command(std::string key, std::string value);
Status delete_secret_command(std::string key);
Result<LegacyMigrationResult> migrate_legacy_secrets_command();
Result<std::optional<std::string>> get_rcon_password_command(std::string instance_id);
Status store_rcon_password_command(std::string instance_id, std::string password);
Status delete_rcon_password_command(std::string instance_id);
bool has_auth_token_command();
Result<std::optional<std::string>> get_auth_token_command();
Status store_auth_token_command(std::string token);
Status delete_auth_token_command();

// Moves the Ely.by token of the settings table and the instances' RCON
// passwords into the store, clearing each old place after its secret is stored.
LegacyMigrationResult run_legacy_migration(SecretsStore& store, LegacyMigrationResult result);

}  // namespace corvane::settings
