// SPDX-License-Identifier: MIT
#include "corvane/settings/secrets_commands.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::settings {
namespace {

constexpr std::string_view kTarget = "corvane_lib::secrets";
constexpr std::string_view kAuthTokenKey = "ely_by_token";
constexpr std::string_view kAllowedPrefixes[] = {"ely_by_", "microsoft_", "rcon_password_", "curseforge_",
                                                 "modrinth_"};

std::string rcon_key(std::string_view instance_id) { return "rcon_password_" + std::string(instance_id); }

// A missing secret answers null; every other failure is the command's error.
Result<std::optional<std::string>> read_or_null(SecretsStore& store, std::string_view key) {
  auto value = store.read_secret(key);
  if (value) return std::optional<std::string>(std::move(*value));
  if (value.error().kind == SecretErrorKind::NotFound) return std::optional<std::string>{};
  return std::unexpected(value.error().to_launcher_error());
}

Status write(SecretsStore& store, std::string_view key, std::string_view value) {
  if (auto written = store.write_secret(key, value); !written) {
    return std::unexpected(written.error().to_launcher_error());
  }
  return {};
}

}  // namespace

Status check_secret_namespace(std::string_view key) {
  for (auto prefix : kAllowedPrefixes) {
    if (key.starts_with(prefix)) return {};
  }
  return std::unexpected(base::LauncherError::invalid_config(
      fmt::format("Secret key '{}' is not in the allowed namespace", key)));
}

StorageTestResult test_secure_storage(SecretsStore& store) { return store.init_secrets_backend(); }
std::string get_storage_backend(SecretsStore& store) { return store.current_backend(); }
bool has_secret(SecretsStore& store, std::string_view key) { return store.secret_exists(key); }

Result<std::optional<std::string>> get_secret(SecretsStore& store, std::string_view key) {
  if (auto ok = check_secret_namespace(key); !ok) return std::unexpected(ok.error());
  return read_or_null(store, key);
}

Status store_secret(SecretsStore& store, std::string_view key, std::string_view value) {
  if (auto ok = check_secret_namespace(key); !ok) return ok;
  return write(store, key, value);
}

Status delete_secret(SecretsStore& store, std::string_view key) {
  if (auto ok = check_secret_namespace(key); !ok) return ok;
  store.remove_secret(key);
  return {};
}

Result<std::optional<std::string>> get_rcon_password(SecretsStore& store, std::string_view instance_id) {
  return read_or_null(store, rcon_key(instance_id));
}
Status store_rcon_password(SecretsStore& store, std::string_view instance_id, std::string_view password) {
  return write(store, rcon_key(instance_id), password);
}
Status delete_rcon_password(SecretsStore& store, std::string_view instance_id) {
  store.remove_secret(rcon_key(instance_id));
  return {};
}

bool has_auth_token(SecretsStore& store) { return store.secret_exists(kAuthTokenKey); }
Result<std::optional<std::string>> get_auth_token(SecretsStore& store) {
  return read_or_null(store, kAuthTokenKey);
}
Status store_auth_token(SecretsStore& store, std::string_view token) {
  return write(store, kAuthTokenKey, token);
}
Status delete_auth_token(SecretsStore& store) {
  store.remove_secret(kAuthTokenKey);
  return {};
}

Result<LegacyMigrationResult> migrate_legacy_secrets(SecretsStore& store) {
  LegacyMigrationResult start{false, 0, store.current_backend()};
  auto done = base::rt::run_blocking([&store, start] { return run_legacy_migration(store, start); });
  if (!done) {
    return std::unexpected(SecretError::make(SecretErrorKind::Database,
                                             fmt::format("Migration task failed: {}", done.error().text))
                               .to_launcher_error());
  }
  return *done;
}

LegacyMigrationResult run_legacy_migration(SecretsStore& store, LegacyMigrationResult result) {
  (void)store.ensure_secrets_table();
  auto conn = db::get_pooled_conn();
  if (!conn) return result;
  auto& c = **conn;

  auto token = get_setting("ely_by_client_token");
  if (token && *token && !(*token)->empty() && store.write_secret(kAuthTokenKey, **token)) {
    (void)delete_setting("ely_by_client_token");
    base::log::info(kTarget, "Migrated ely_by_client_token to secure storage");
    result.ely_by_token_migrated = true;
  }

  // Every row is read before anything is written, so the updates below never
  // run against an open cursor of the same table.
  auto stmt = c.prepare(
      "SELECT id, rcon_password FROM instances WHERE rcon_password IS NOT NULL AND rcon_password != ''");
  if (!stmt) return result;
  std::vector<std::pair<std::string, std::string>> passwords;
  for (auto row = stmt->step(); row && *row; row = stmt->step()) {
    auto id = stmt->row().get<std::string>(0);
    auto password = stmt->row().get<std::string>(1);
    if (id && password) passwords.emplace_back(std::move(*id), std::move(*password));
  }
  stmt = db::Statement();
  for (const auto& [id, password] : passwords) {
    if (!store.write_secret(rcon_key(id), password)) continue;
    (void)c.execute("UPDATE instances SET rcon_password = NULL WHERE id = ?1", id);
    ++result.rcon_passwords_migrated;
    base::log::info(kTarget, "Migrated RCON password for instance {}", id);
  }
  return result;
}

StorageTestResult test_secure_storage_command() { return test_secure_storage(secrets_store()); }
std::string get_storage_backend_command() { return get_storage_backend(secrets_store()); }
bool has_secret_command(std::string key) { return has_secret(secrets_store(), key); }
Result<std::optional<std::string>> get_secret_command(std::string key) {
  return get_secret(secrets_store(), key);
}
Status store_secret_command(std::string key, std::string value) {
  return store_secret(secrets_store(), key, value);
}
Status delete_secret_command(std::string key) { return delete_secret(secrets_store(), key); }
Result<LegacyMigrationResult> migrate_legacy_secrets_command() {
  return migrate_legacy_secrets(secrets_store());
}
Result<std::optional<std::string>> get_rcon_password_command(std::string instance_id) {
  return get_rcon_password(secrets_store(), instance_id);
}
Status store_rcon_password_command(std::string instance_id, std::string password) {
  return store_rcon_password(secrets_store(), instance_id, password);
}
Status delete_rcon_password_command(std::string instance_id) {
  return delete_rcon_password(secrets_store(), instance_id);
}
bool has_auth_token_command() { return has_auth_token(secrets_store()); }
Result<std::optional<std::string>> get_auth_token_command() { return get_auth_token(secrets_store()); }
Status store_auth_token_command(std::string token) { return store_auth_token(secrets_store(), token); }
Status delete_auth_token_command() { return delete_auth_token(secrets_store()); }

}  // namespace corvane::settings
