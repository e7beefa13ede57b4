// SPDX-License-Identifier: MIT
// Credential store on the freedesktop Secret Service, through libsecret.
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/base/rt/cancellation.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/platform/credential_store.hpp"

namespace corvane::platform {
namespace {

using base::rt::CancellationToken;

const SecretSchema* credential_schema() {
  static const SecretSchema schema = {"app.corvane.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// GLib would otherwise try to start a bus of its own ("autolaunch"), which
// can block for a long time on a machine without a desktop session.
bool session_bus_configured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
  std::error_code ec;
  return std::filesystem::is_socket(std::filesystem::path(runtime_dir) / "bus", ec);
}

std::string take_error(GError* error, const char* fallback) {
  if (error == nullptr) return fallback;
  std::string text = error->message != nullptr ? error->message : fallback;
  g_error_free(error);
  return text;
}

// A cancellable that cancels itself once the deadline passes, so that a
// keyring that never answers (locked collection waiting on a prompt, a bus
// that accepts but never replies) ends the call with an error.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout)
      : cancellable_(g_cancellable_new(), [](GCancellable* c) { g_object_unref(c); }) {
    // The timer holds its own reference, so a late timer never touches a
    // freed object.
    base::rt::run_after(
        timeout, [target = cancellable_] { g_cancellable_cancel(target.get()); }, done_);
  }
  ~Deadline() { done_.cancel(); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* get() const { return cancellable_.get(); }

 private:
  std::shared_ptr<GCancellable> cancellable_;
  CancellationToken done_;
};

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(SecretService* service, std::string service_name, std::string account,
                     std::chrono::milliseconds timeout)
      : service_(service),
        service_name_(std::move(service_name)),
        account_(std::move(account)),
        timeout_(timeout) {}
  ~SecretServiceEntry() override { g_object_unref(service_); }

  std::expected<void, std::string> set_password(std::string_view secret) override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    std::string label = service_name_ + ": " + account_;
    GHashTable* attributes = make_attributes();
    gboolean ok =
        secret_service_store_sync(service_, credential_schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, deadline.get(), &error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    if (!ok) return std::unexpected(take_error(error, "store failed"));
    return {};
  }

  std::expected<std::optional<std::string>, std::string> get_password() override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    GHashTable* attributes = make_attributes();
    SecretValue* value =
        secret_service_lookup_sync(service_, credential_schema(), attributes, deadline.get(), &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) return std::unexpected(take_error(error, "lookup failed"));
    if (value == nullptr) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes, length);
    secret_value_unref(value);
    return std::optional<std::string>(std::move(text));
  }

  std::expected<bool, std::string> delete_credential() override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    GHashTable* attributes = make_attributes();
    gboolean removed =
        secret_service_clear_sync(service_, credential_schema(), attributes, deadline.get(), &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) return std::unexpected(take_error(error, "clear failed"));
    return removed != FALSE;
  }

 private:
  GHashTable* make_attributes() const {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service_name_.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account_.c_str()));
    return attributes;
  }

  SecretService* service_;
  std::string service_name_;
  std::string account_;
  std::chrono::milliseconds timeout_;
};

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                    std::string_view account) override {
    if (!session_bus_configured()) return std::unexpected(std::string("no D-Bus session bus"));
    Deadline deadline(timeout_);
    GError* error = nullptr;
    SecretService* connection = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.get(), &error);
    if (connection == nullptr) return std::unexpected(take_error(error, "Secret Service unavailable"));
    return std::make_unique<SecretServiceEntry>(connection, std::string(service), std::string(account),
                                                timeout_);
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store(std::chrono::milliseconds timeout) {
  return std::make_unique<SecretServiceStore>(timeout);
}

}  // namespace corvane::platform
