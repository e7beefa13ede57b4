// SPDX-License-Identifier: MIT
#include "corvane/settings/secrets.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "corvane/base/log.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/platform/crypto.hpp"
#include "corvane/platform/system.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
namespace crypto = platform::crypto;
using Kind = SecretErrorKind;

constexpr std::string_view kTarget = "corvane_lib::secrets";
constexpr std::string_view kService = "corvane";
constexpr std::string_view kProbeAccount = "__test_availability__";
constexpr std::string_view kProbeSecret = "wcvf_fmrcq_405";
constexpr std::string_view kSelfTestKey = "__corvane_startup_test__";
constexpr std::string_view kSelfTestValue = "pwwn_lboql_29927";
constexpr std::size_t kSaltSize = 16;

std::unexpected<SecretError> fail(Kind kind, std::string payload = {}) {
  return std::unexpected(SecretError::make(kind, std::move(payload)));
}

// Writes the salt so that a crash never leaves a partial file: the new salt
// goes to a temporary file that replaces the old one only once it is on disk.
std::expected<void, std::string> write_salt_file(const fs::path& path, const crypto::Bytes& salt) {
  auto temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", temp.string(), std::strerror(errno)));
  bool ok = ::write(fd, salt.data(), salt.size()) == static_cast<ssize_t>(salt.size()) && ::fsync(fd) == 0;
  int err = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return {};
  if (ok) err = errno;
  ::unlink(temp.c_str());
  return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(err)));
}

std::optional<crypto::Bytes> read_salt_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  crypto::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() != kSaltSize) return std::nullopt;
  return bytes;
}

std::string escaped(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

std::string SecretError::display() const {
  switch (kind) {
    case Kind::Storage: return fmt::format("Failed to access secure storage: {}", payload);
    case Kind::NotFound: return fmt::format("Secret not found: {}", payload);
    case Kind::Encryption: return fmt::format("Encryption failed: {}", payload);
    case Kind::Decryption: return fmt::format("Decryption failed: {}", payload);
    case Kind::KeyDerivation: return fmt::format("Key derivation failed: {}", payload);
    case Kind::Database: return fmt::format("Database error: {}", payload);
    case Kind::InvalidData: return "Invalid data format";
  }
  return payload;
}

base::LauncherError SecretError::to_launcher_error() const {
  return base::LauncherError::invalid_config(display());
}

SecretsStoreOptions default_secrets_options(fs::path base_dir) {
  return {std::move(base_dir), platform::make_secret_service_store(),
          [] { return platform::machine_guid(); }};
}

SecretsStore::SecretsStore(SecretsStoreOptions options) : options_(std::move(options)) {}

bool SecretsStore::keychain_available() {
  std::call_once(probe_once_, [this] { keychain_available_ = probe_credential_store(); });
  return keychain_available_;
}

bool SecretsStore::probe_credential_store() {
  log::debug(kTarget, "[SECRETS] Testing keychain availability...");
  auto unavailable = [] {
    log::info(kTarget, "[SECRETS] Keychain not available, using encrypted DB fallback");
    return false;
  };
  if (!options_.credential_store) {
    log::debug(kTarget, "[SECRETS] Keychain test: no credential store on this platform");
    return unavailable();
  }
  auto entry = options_.credential_store->open(kService, kProbeAccount);
  if (!entry) {
    log::debug(kTarget, "[SECRETS] Keychain test: creating the credential handle failed: {}", entry.error());
    return unavailable();
  }
  if (auto stored = (*entry)->set_password(kProbeSecret); !stored) {
    log::debug(kTarget, "[SECRETS] Keychain test: writing the secret failed: {}", stored.error());
    return false;
  }
  auto read = (*entry)->get_password();
  if (!read || !*read) {
    log::debug(kTarget, "[SECRETS] Keychain test: reading the secret failed: {}",
               read ? std::string("no such credential") : read.error());
    (void)(*entry)->delete_credential();
    return unavailable();
  }
  if (**read != kProbeSecret) {
    log::debug(kTarget, "[SECRETS] Keychain test: value mismatch (got {})", escaped(**read));
    (void)(*entry)->delete_credential();
    return unavailable();
  }
  (void)(*entry)->delete_credential();
  log::info(kTarget, "[SECRETS] Keychain available and working");
  return true;
}

std::string SecretsStore::current_backend() {
  return std::string(keychain_available() ? kBackendKeychain : kBackendEncryptedDb);
}

SecretResult<void> SecretsStore::ensure_secrets_table() {
  auto conn = db::get_pooled_conn();
  if (!conn) return fail(Kind::Database, fmt::format("DB connection failed: {}", conn.error().text));
  auto created = (*conn)->execute_batch(
      "CREATE TABLE IF NOT EXISTS secure_secrets (key TEXT PRIMARY KEY, value TEXT NOT NULL, "
      "updated_at TEXT NOT NULL)");
  if (!created) return fail(Kind::Database, fmt::format("Table creation failed: {}", created.error().text));
  return {};
}

SecretResult<std::array<std::uint8_t, 32>> SecretsStore::derive_master_key() {
  std::lock_guard lock(key_mutex_);
  if (master_key_) return *master_key_;
  auto guid = options_.machine_guid();
  if (!guid) return fail(Kind::KeyDerivation, fmt::format("Failed to get machine ID: {}", guid.error()));
  auto constant = get_master_key_constant();
  if (!constant) {
    return fail(Kind::KeyDerivation,
                fmt::format("Failed to read master_key_constant: {}", constant.error().text));
  }
  auto salt_path = options_.base_dir / "encryption_salt.bin";
  auto salt = read_salt_file(salt_path);
  if (!salt) {
    auto fresh = crypto::random_bytes(kSaltSize);
    if (!fresh) return fail(Kind::KeyDerivation, fmt::format("Failed to create salt: {}", fresh.error()));
    // A key whose salt is not on disk can't be derived again at the next
    // start, and every value written under it would be lost: refuse instead.
    if (auto written = write_salt_file(salt_path, *fresh); !written) {
      log::error(kTarget, "Failed to write salt file: {}", written.error());
      return fail(Kind::KeyDerivation, fmt::format("Failed to write salt file: {}", written.error()));
    }
    salt = std::move(*fresh);
  }
  auto key = crypto::argon2id(*guid + ":" + *constant, *salt);
  if (!key) return fail(Kind::KeyDerivation, fmt::format("Argon2 failed: {}", key.error()));
  log::info(kTarget, "Master key derived successfully");
  master_key_ = *key;
  return *key;
}

SecretResult<std::string> SecretsStore::read_secret(std::string_view key) {
  if (keychain_available()) {
    auto entry = options_.credential_store->open(kService, key);
    if (!entry) return fail(Kind::Storage, fmt::format("Keychain entry error: {}", entry.error()));
    auto value = (*entry)->get_password();
    if (!value) return fail(Kind::Storage, fmt::format("Keychain get error: {}", value.error()));
    if (*value) return std::move(**value);
  }
  if (auto table = ensure_secrets_table(); !table) return std::unexpected(table.error());
  auto conn = db::get_pooled_conn();
  if (!conn) return fail(Kind::Database, fmt::format("DB connection failed: {}", conn.error().text));
  auto stored = (*conn)->query_value<std::string>("SELECT value FROM secure_secrets WHERE key = ?1", key);
  if (!stored) return fail(Kind::Database, fmt::format("DB query failed: {}", stored.error().text));
  if (!*stored) return fail(Kind::NotFound, std::string(key));
  auto sealed = crypto::base64_decode(**stored);
  if (!sealed || sealed->size() < crypto::kNonceSize + crypto::kTagSize) return fail(Kind::InvalidData);
  auto master = derive_master_key();
  if (!master) return std::unexpected(master.error());
  auto plain = crypto::aes256gcm_open(*master, *sealed);
  if (!plain) return fail(Kind::Decryption, "Decryption failed (tampering detected?)");
  if (!base::is_valid_utf8(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size())))
    return fail(Kind::InvalidData);
  return std::string(plain->begin(), plain->end());
}

SecretResult<void> SecretsStore::write_secret(std::string_view key, std::string_view value) {
  if (keychain_available()) {
    auto entry = options_.credential_store->open(kService, key);
    if (!entry) return fail(Kind::Storage, fmt::format("Keychain entry error: {}", entry.error()));
    if (auto stored = (*entry)->set_password(value); !stored) {
      return fail(Kind::Storage, fmt::format("Keychain store error: {}", stored.error()));
    }
    log::debug(kTarget, "Stored secret '{}' in OS keychain", key);
    return {};
  }
  if (auto table = ensure_secrets_table(); !table) return std::unexpected(table.error());
  auto master = derive_master_key();
  if (!master) return std::unexpected(master.error());
  auto nonce = crypto::random_bytes(crypto::kNonceSize);
  if (!nonce) return fail(Kind::Encryption, fmt::format("Encryption failed: {}", nonce.error()));
  auto sealed = crypto::aes256gcm_seal(
      *master, *nonce, std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
  if (!sealed) return fail(Kind::Encryption, fmt::format("Encryption failed: {}", sealed.error()));
  auto conn = db::get_pooled_conn();
  if (!conn) return fail(Kind::Database, fmt::format("DB connection failed: {}", conn.error().text));
  auto inserted = (*conn)->execute(
      "INSERT OR REPLACE INTO secure_secrets (key, value, updated_at) VALUES (?1, ?2, ?3)", key,
      crypto::base64_encode(*sealed), base::rfc3339_utc(std::chrono::system_clock::now()));
  if (!inserted) return fail(Kind::Database, fmt::format("DB insert failed: {}", inserted.error().text));
  log::debug(kTarget, "Stored secret '{}' in encrypted DB", key);
  return {};
}

void SecretsStore::remove_secret(std::string_view key) {
  bool deleted = false;
  if (keychain_available()) {
    if (auto entry = options_.credential_store->open(kService, key))
      deleted = (*entry)->delete_credential().has_value();
  }
  if (ensure_secrets_table()) {
    if (auto conn = db::get_pooled_conn()) {
      deleted = (*conn)->execute("DELETE FROM secure_secrets WHERE key = ?1", key).has_value() || deleted;
    }
  }
  if (deleted) log::debug(kTarget, "Deleted secret '{}'", key);
}

bool SecretsStore::secret_exists(std::string_view key) { return read_secret(key).has_value(); }

StorageTestResult SecretsStore::init_secrets_backend() {
  auto start = std::chrono::steady_clock::now();
  auto backend = current_backend();
  auto round_trip = [&]() -> SecretResult<void> {
    if (auto written = write_secret(kSelfTestKey, kSelfTestValue); !written) return written;
    auto read = read_secret(kSelfTestKey);
    if (!read) return std::unexpected(read.error());
    if (*read != kSelfTestValue) return fail(Kind::Decryption, "Value mismatch after roundtrip");
    remove_secret(kSelfTestKey);
    if (secret_exists(kSelfTestKey)) return fail(Kind::Database, "Key still exists after deletion");
    return {};
  }();
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  StorageTestResult result{round_trip.has_value(), backend, {}, static_cast<std::uint64_t>(elapsed.count())};
  if (result.success) {
    result.message = fmt::format("ZadoriViriv OK: backend={}, roundtrip={}ms", backend, result.time_ms);
    log::info(kTarget, "[SECRETS] {}", result.message);
  } else {
    result.message =
        fmt::format("ZadoriViriv FAILED: backend={}, error={}", backend, round_trip.error().display());
    log::error(kTarget, "[SECRETS] {}", result.message);
  }
  return result;
}

namespace {
std::mutex g_store_mutex;
std::unique_ptr<SecretsStore> g_store;
}  // namespace

void init_secrets_store(SecretsStoreOptions options) {
  std::lock_guard lock(g_store_mutex);
  if (!g_store) g_store = std::make_unique<SecretsStore>(std::move(options));
}

SecretsStore& secrets_store() {
  std::lock_guard lock(g_store_mutex);
  if (!g_store) {
    std::fputs("secrets store not initialized\n", stderr);
    std::abort();
  }
  return *g_store;
}

}  // namespace corvane::settings
