// SPDX-License-Identifier: MIT
#include "corvane/platform/credential_cleanup.hpp"

#include <libsecret/secret.h>

namespace corvane::platform {

std::size_t remove_stored_credentials() {
  // Matches every item of the program's credential schema by its name alone.
  static const SecretSchema any_credential = {"app.corvane.Credential",
                                              SECRET_SCHEMA_NONE,
                                              {{nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                              0,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr};
  GError* error = nullptr;
  GList* items = secret_password_search_sync(
      &any_credential, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL), nullptr, &error, nullptr);
  if (error != nullptr) {
    g_error_free(error);
    return 0;
  }
  std::size_t removed = 0;
  for (GList* it = items; it != nullptr; it = it->next) {
    GError* delete_error = nullptr;
    if (secret_item_delete_sync(static_cast<SecretItem*>(it->data), nullptr, &delete_error)) ++removed;
    if (delete_error != nullptr) g_error_free(delete_error);
  }
  g_list_free_full(items, g_object_unref);
  return removed;
}

}  // namespace corvane::platform
