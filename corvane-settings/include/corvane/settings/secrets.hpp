// SPDX-License-Identifier: MIT
// The secrets store: tokens, passwords and keys kept apart from the settings,
// in the operating system's credential store when one works, otherwise in the
// table `secure_secrets`, encrypted under a key derived from this machine.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/platform/credential_store.hpp"

namespace corvane::settings {

enum class SecretErrorKind {
  Storage,
  NotFound,
  Encryption,
  Decryption,
  KeyDerivation,
  Database,
  InvalidData
};

struct SecretError {
  SecretErrorKind kind;
  std::string payload;  // empty for InvalidData

  static SecretError make(SecretErrorKind kind, std::string payload = {}) {
    return {kind, std::move(payload)};
  }
  // "Failed to access secure storage: {}", "Secret not found: {}", ...
  std::string display() const;
  // The shared error's InvalidConfig variant carrying the displayed text.
  base::LauncherError to_launcher_error() const;
};

template <class T>
using SecretResult = std::expected<T, SecretError>;

inline constexpr std::string_view kBackendKeychain = "os_keychain";
inline constexpr std::string_view kBackendEncryptedDb = "encrypted_db";

struct StorageTestResult {
  bool success = false;
  std::string backend;
  std::string message;
  std::uint64_t time_ms = 0;
};
CORVANE_RECORD(StorageTestResult, "StorageTestResult", field(&StorageTestResult::success, "success"),
               field(&StorageTestResult::backend, "backend"), field(&StorageTestResult::message, "message"),
               field(&StorageTestResult::time_ms, "time_ms"))

struct SecretsStoreOptions {
  // The launcher base folder; holds `encryption_salt.bin`.
  std::filesystem::path base_dir;
  // None when the platform has no credential store at all.
  std::shared_ptr<platform::CredentialStore> credential_store;
  // This machine's identifier, part of the master key's password.
  std::function<std::expected<std::string, std::string>()> machine_guid;
};

// Options for this machine: the Secret Service and /etc/machine-id.
SecretsStoreOptions default_secrets_options(std::filesystem::path base_dir);

// One store per process run: the backend is chosen on first use and the master
// key derived at most once.
class SecretsStore {
 public:
  explicit SecretsStore(SecretsStoreOptions options);
  SecretsStore(const SecretsStore&) = delete;
  SecretsStore& operator=(const SecretsStore&) = delete;

  SecretResult<std::string> read_secret(std::string_view key);
  SecretResult<void> write_secret(std::string_view key, std::string_view value);
  // Clears the key from both places; never fails.
  void remove_secret(std::string_view key);
  bool secret_exists(std::string_view key);
  // "os_keychain" or "encrypted_db".
  std::string current_backend();
  // The storage self-test: a write, read and delete round trip.
  StorageTestResult init_secrets_backend();

  SecretResult<std::array<std::uint8_t, 32>> derive_master_key();
  SecretResult<void> ensure_secrets_table();

 private:
  bool keychain_available();
  bool probe_credential_store();

  SecretsStoreOptions options_;
  std::once_flag probe_once_;
  bool keychain_available_ = false;
  std::mutex key_mutex_;
  std::optional<std::array<std::uint8_t, 32>> master_key_;
};

// The process-wide store, set up once by the start-up with the base folder.
void init_secrets_store(SecretsStoreOptions options);
// Fails the program's invariant when the start-up has not set it up yet.
SecretsStore& secrets_store();

}  // namespace corvane::settings
