// SPDX-License-Identifier: MIT
#include "corvane/settings/secrets.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/platform/crypto.hpp"
#include "corvane/settings/secrets_commands.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using testing::exec_sql;
using testing::TempDir;

constexpr const char* kPlanted = "planted-secret-7c1e9d";

// A credential store held in memory, standing in for a working desktop keyring.
class MemoryCredentialStore final : public platform::CredentialStore {
 public:
  std::map<std::string, std::string> items;
  bool refuse_writes = false;

  std::expected<std::unique_ptr<platform::CredentialEntry>, std::string> open(
      std::string_view service, std::string_view account) override {
    return std::make_unique<Entry>(this, std::string(service) + "/" + std::string(account));
  }

 private:
  struct Entry final : platform::CredentialEntry {
    Entry(MemoryCredentialStore* store, std::string id) : store(store), id(std::move(id)) {}
    std::expected<void, std::string> set_password(std::string_view secret) override {
      if (store->refuse_writes) return std::unexpected(std::string("collection is locked"));
      store->items[id] = std::string(secret);
      return {};
    }
    std::expected<std::optional<std::string>, std::string> get_password() override {
      auto it = store->items.find(id);
      if (it == store->items.end()) return std::optional<std::string>{};
      return std::optional<std::string>(it->second);
    }
    std::expected<bool, std::string> delete_credential() override { return store->items.erase(id) > 0; }
    MemoryCredentialStore* store;
    std::string id;
  };
};

class SecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::process_data_root();
    exec_sql("DROP TABLE IF EXISTS secure_secrets; DELETE FROM settings; DELETE FROM instances;");
  }

  // A store as one run of the program sees it; a second call is the next run.
  std::unique_ptr<SecretsStore> open_store(std::shared_ptr<platform::CredentialStore> keyring = nullptr,
                                           std::string machine = "machine-a") {
    return std::make_unique<SecretsStore>(
        SecretsStoreOptions{dir_.path(), std::move(keyring),
                            [machine]() -> std::expected<std::string, std::string> { return machine; }});
  }

  std::string stored_value(const std::string& key) {
    auto conn = db::get_pooled_conn();
    auto value = (*conn)->query_value<std::string>("SELECT value FROM secure_secrets WHERE key = ?1", key);
    return value && *value ? **value : std::string();
  }
  void set_stored_value(const std::string& key, const std::string& value) {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(
        (*conn)->execute("UPDATE secure_secrets SET value = ?1 WHERE key = ?2", value, key).has_value());
  }

  TempDir dir_;
};

TEST_F(SecretsTest, WithoutKeyringTheEncryptedTableServesAndSurvivesARestart) {
  // As in CI: no D-Bus session, so the real Secret Service store is unavailable.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  {
    SecretsStore store(SecretsStoreOptions{dir_.path(), platform::make_secret_service_store(), [] {
                                             return std::expected<std::string, std::string>("machine-a");
                                           }});
    log::Capture capture;
    EXPECT_EQ(store.current_backend(), "encrypted_db");
    EXPECT_TRUE(
        capture.contains(log::Level::Info, "[SECRETS] Keychain not available, using encrypted DB fallback"));
    ASSERT_TRUE(store.write_secret("ely_by_token", kPlanted).has_value());
    ASSERT_TRUE(store.write_secret("empty", "").has_value());
    EXPECT_TRUE(capture.contains(log::Level::Info, "Master key derived successfully"));
  }
  EXPECT_EQ(fs::file_size(dir_.path() / "encryption_salt.bin"), 16u);
  auto sealed = platform::crypto::base64_decode(stored_value("ely_by_token"));
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->size(), 12 + std::string(kPlanted).size() + 16);
  EXPECT_EQ(stored_value("empty").size(), 40u);

  auto next_run = open_store();
  EXPECT_EQ(next_run->read_secret("ely_by_token").value(), kPlanted);
  EXPECT_EQ(next_run->read_secret("empty").value(), "");
  auto missing = next_run->read_secret("nothing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(), "Secret not found: nothing");

  next_run->remove_secret("ely_by_token");
  EXPECT_FALSE(next_run->secret_exists("ely_by_token"));
}

TEST_F(SecretsTest, WrongKeyOrTamperedRowGivesAClearError) {
  ASSERT_TRUE(open_store()->write_secret("k", kPlanted).has_value());
  const std::string decryption = "Decryption failed: Decryption failed (tampering detected?)";

  EXPECT_EQ(open_store(nullptr, "machine-b")->read_secret("k").error().display(), decryption);
  ASSERT_TRUE(set_setting("master_key_constant", "another_constant").has_value());
  EXPECT_EQ(open_store()->read_secret("k").error().display(), decryption);
  exec_sql("DELETE FROM settings WHERE key = 'master_key_constant'");
  EXPECT_EQ(open_store()->read_secret("k").value(), kPlanted);

  auto original = stored_value("k");
  auto bytes = *platform::crypto::base64_decode(original);
  bytes[14] ^= 0x01;  // one bit of the ciphertext
  set_stored_value("k", platform::crypto::base64_encode(bytes));
  EXPECT_EQ(open_store()->read_secret("k").error().display(), decryption);

  std::vector<std::uint8_t> short_value(27, 0);
  auto not_utf8 = [&] {
    auto store = open_store();
    auto key = *store->derive_master_key();
    std::vector<std::uint8_t> nonce(12, 1), plain{0xff, 0xfe};
    return platform::crypto::base64_encode(*platform::crypto::aes256gcm_seal(key, nonce, plain));
  }();
  auto store = open_store();
  for (const auto& bad : {original.substr(1), original + "=", std::string("not base64!"),
                          platform::crypto::base64_encode(short_value), not_utf8}) {
    set_stored_value("k", bad);
    auto read = store->read_secret("k");
    ASSERT_FALSE(read.has_value()) << bad;
    EXPECT_EQ(read.error().display(), "Invalid data format") << bad;
    EXPECT_FALSE(store->secret_exists("k"));
  }
}

TEST_F(SecretsTest, SaltThatCannotBeWrittenRefusesToStore) {
  testing::write_file(dir_.path() / "blocker", "a file, not a folder");
  SecretsStore store(SecretsStoreOptions{
      dir_.path() / "blocker", nullptr, [] { return std::expected<std::string, std::string>("machine-a"); }});
  auto written = store.write_secret("ely_by_token", kPlanted);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, SecretErrorKind::KeyDerivation);
  EXPECT_TRUE(written.error().display().starts_with("Key derivation failed: Failed to write salt file: "))
      << written.error().display();
  EXPECT_EQ(stored_value("ely_by_token"), "");
  auto test = store.init_secrets_backend();
  EXPECT_FALSE(test.success);
  EXPECT_TRUE(
      test.message.starts_with("ZadoriViriv FAILED: backend=encrypted_db, error=Key derivation failed"));
}

TEST_F(SecretsTest, DamagedSaltIsReplacedAndOldValuesNoLongerDecrypt) {
  ASSERT_TRUE(open_store()->write_secret("k", "v").has_value());
  auto salt = dir_.path() / "encryption_salt.bin";
  testing::write_file(salt, std::string(15, 'x'));
  auto store = open_store();
  EXPECT_EQ(store->read_secret("k").error().kind, SecretErrorKind::Decryption);
  EXPECT_EQ(fs::file_size(salt), 16u);
  EXPECT_NE(testing::read_file(salt), std::string(16, 'x'));
}

TEST_F(SecretsTest, PlantedSecretNeverReachesTheLogOrErrorTexts) {
  std::vector<std::string> texts;
  log::Capture capture;
  auto keyring = std::make_shared<MemoryCredentialStore>();
  auto with_keyring = open_store(keyring);
  ASSERT_TRUE(with_keyring->write_secret("microsoft_token", kPlanted).has_value());
  EXPECT_EQ(with_keyring->read_secret("microsoft_token").value(), kPlanted);

  auto store = open_store();
  ASSERT_TRUE(store_secret(*store, "ely_by_token", kPlanted).has_value());
  EXPECT_EQ(get_secret(*store, "ely_by_token").value(), kPlanted);
  texts.push_back(store_secret(*store, "github_token", kPlanted).error().display());
  texts.push_back(store->init_secrets_backend().message);
  auto bytes = *platform::crypto::base64_decode(stored_value("ely_by_token"));
  bytes.back() ^= 0x80;
  set_stored_value("ely_by_token", platform::crypto::base64_encode(bytes));
  texts.push_back(open_store()->read_secret("ely_by_token").error().display());
  texts.push_back(get_secret(*open_store(nullptr, "machine-b"), "ely_by_token").error().display());
  texts.push_back(open_store(nullptr, "machine-b")->init_secrets_backend().message);

  EXPECT_TRUE(capture.any_contains("Stored secret 'ely_by_token' in encrypted DB"));
  EXPECT_FALSE(capture.any_contains(kPlanted));
  for (const auto& text : texts) EXPECT_EQ(text.find(kPlanted), std::string::npos) << text;
}

TEST_F(SecretsTest, WorkingKeyringIsPreferredAndOldTableValuesStayReadable) {
  ASSERT_TRUE(open_store()->write_secret("ely_by_token", "from-table").has_value());
  auto keyring = std::make_shared<MemoryCredentialStore>();
  log::Capture capture;
  auto store = open_store(keyring);
  EXPECT_EQ(store->current_backend(), "os_keychain");
  EXPECT_TRUE(capture.contains(log::Level::Info, "[SECRETS] Keychain available and working"));
  EXPECT_TRUE(keyring->items.empty());  // the probe cleans up after itself

  EXPECT_EQ(store->read_secret("ely_by_token").value(), "from-table");
  ASSERT_TRUE(store->write_secret("ely_by_token", "from-keyring").has_value());
  EXPECT_EQ(keyring->items.at("corvane/ely_by_token"), "from-keyring");
  EXPECT_EQ(store->read_secret("ely_by_token").value(), "from-keyring");
  store->remove_secret("ely_by_token");
  EXPECT_TRUE(keyring->items.empty());
  EXPECT_EQ(stored_value("ely_by_token"), "");

  auto test = store->init_secrets_backend();
  EXPECT_TRUE(test.success);
  EXPECT_TRUE(
      std::regex_match(test.message, std::regex(R"(ZadoriViriv OK: backend=os_keychain, roundtrip=\d+ms)")));
  auto json = base::codec::to_json(test);
  EXPECT_TRUE(json.starts_with(R"({"success":true,)")) << json;
  EXPECT_NE(json.find(R"(,"time_ms":)"), std::string::npos) << json;

  keyring->refuse_writes = true;
  log::Capture refused;
  EXPECT_EQ(open_store(keyring)->current_backend(), "encrypted_db");
  EXPECT_FALSE(
      refused.contains(log::Level::Info, "[SECRETS] Keychain not available, using encrypted DB fallback"));
}

TEST_F(SecretsTest, CommandsCheckTheNamespaceAndAnswerNullForMissingSecrets) {
  auto store = open_store();
  for (const char* ok : {"modrinth_", "ely_by_x", "microsoft_refresh", "rcon_password_1", "curseforge_key"}) {
    EXPECT_TRUE(check_secret_namespace(ok).has_value()) << ok;
  }
  for (const char* bad : {"Modrinth_token", "github_token", ""}) {
    auto refused = get_secret(*store, bad);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code(), "INVALID_CONFIG");
    EXPECT_EQ(refused.error().text, fmt::format("Secret key '{}' is not in the allowed namespace", bad));
  }
  EXPECT_EQ(get_secret(*store, "modrinth_token").value(), std::nullopt);
  EXPECT_TRUE(delete_secret(*store, "modrinth_token").has_value());
  EXPECT_EQ(get_rcon_password(*store, "inst-1").value(), std::nullopt);
  ASSERT_TRUE(store_rcon_password(*store, "inst-1", "rcon").has_value());
  EXPECT_EQ(get_rcon_password(*store, "inst-1").value(), "rcon");
  EXPECT_TRUE(has_secret(*store, "rcon_password_inst-1"));
  EXPECT_FALSE(has_auth_token(*store));
  ASSERT_TRUE(store_auth_token(*store, "tok").has_value());
  EXPECT_EQ(get_auth_token(*store).value(), "tok");
  ASSERT_TRUE(delete_auth_token(*store).has_value());
  EXPECT_EQ(get_auth_token(*store).value(), std::nullopt);

  // An undecryptable value is "not there" for has_*, an error for get_*.
  ASSERT_TRUE(store_auth_token(*store, "tok").has_value());
  auto other_machine = open_store(nullptr, "machine-b");
  EXPECT_FALSE(has_auth_token(*other_machine));
  auto failed = get_auth_token(*other_machine);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(failed.error().text, "Decryption failed: Decryption failed (tampering detected?)");
}

TEST_F(SecretsTest, LegacyMigrationMovesPlainTextSecretsOnce) {
  exec_sql(
      "INSERT INTO settings (key, value, updated_at) VALUES ('ely_by_client_token', 'legacy-token', 'x');"
      "INSERT INTO instances (id, name, version, loader, instance_type, dir, rcon_password, created_at, "
      "updated_at) VALUES "
      "('a', 'A', '1.20.1', 'vanilla', 'server', 'a', 'pw-a', 'x', 'x'),"
      "('b', 'B', '1.20.1', 'vanilla', 'server', 'b', '', 'x', 'x'),"
      "('c', 'C', '1.20.1', 'vanilla', 'server', 'c', NULL, 'x', 'x'),"
      "('d', 'D', '1.20.1', 'vanilla', 'server', 'd', 'pw-d', 'x', 'x');");
  auto store = open_store();
  log::Capture capture;
  auto first = migrate_legacy_secrets(*store);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(base::codec::to_json(*first),
            R"({"ely_by_token_migrated":true,"rcon_passwords_migrated":2,"backend_used":"encrypted_db"})");
  EXPECT_TRUE(capture.contains(log::Level::Info, "Migrated RCON password for instance d"));
  EXPECT_EQ(get_auth_token(*store).value(), "legacy-token");
  EXPECT_EQ(get_rcon_password(*store, "a").value(), "pw-a");
  EXPECT_FALSE(get_setting("ely_by_client_token").value().has_value());
  auto conn = db::get_pooled_conn();
  EXPECT_EQ((*conn)
                ->query_value<std::int64_t>("SELECT COUNT(*) FROM instances WHERE rcon_password IS NOT NULL")
                .value(),
            std::optional<std::int64_t>(1));  // the empty one stays as it was

  auto second = migrate_legacy_secrets(*store);
  EXPECT_EQ(base::codec::to_json(*second),
            R"({"ely_by_token_migrated":false,"rcon_passwords_migrated":0,"backend_used":"encrypted_db"})");
}

}  // namespace
}  // namespace corvane::settings
