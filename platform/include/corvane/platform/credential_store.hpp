// SPDX-License-Identifier: MIT
// The operating system's credential store: small secret texts addressed by a
// service name and an account name. Callers must be ready for the store to be
// missing altogether (no keyring daemon, no desktop session) and fall back to
// storage of their own.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// One credential, addressed by (service, account). Every call blocks; failures
// carry the store's own error text.
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;
  virtual std::expected<void, std::string> set_password(std::string_view secret) = 0;
  // The stored text, or none when no such credential exists.
  virtual std::expected<std::optional<std::string>, std::string> get_password() = 0;
  // True when a credential was deleted, false when there was none.
  virtual std::expected<bool, std::string> delete_credential() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                            std::string_view account) = 0;
};

// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC ...) reached
// over the D-Bus session bus. Without a session bus `open` fails at once; a
// service that does not answer makes each call fail after `timeout` instead of
// hanging the caller.
std::unique_ptr<CredentialStore> make_secret_service_store(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

}  // namespace corvane::platform
