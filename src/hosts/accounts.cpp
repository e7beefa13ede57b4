// SPDX-License-Identifier: MIT
#include "corvane/accounts/accounts.hpp"

#include "corvane/accounts/authlib.hpp"
#include "corvane/accounts/elyby.hpp"
#include "corvane/accounts/launch_account.hpp"
#include "corvane/accounts/microsoft.hpp"
#include "corvane/settings/secrets.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {

base::Result<instances::LaunchAccount> AppLaunchAccounts::resolve_launch_account(
    std::optional<std::string> instance_username) {
  auto active = accounts::get_active_account();
  if (!active) return std::unexpected(std::move(active.error()));
  // Signed-in accounts play as themselves; the instance's name only applies offline.
  if (*active && (*active)->account_type == "microsoft") {
    auto session = accounts::microsoft_launch_session(**active, settings::secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  if (*active && (*active)->account_type == "ely_by") {
    auto session = accounts::ensure_ely_session(**active, settings::secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  return accounts::offline_launch_account(std::move(instance_username), *active);
}

base::Result<std::optional<std::string>> AppLaunchAccounts::ensure_authlib_injector() {
  return accounts::authlib_injector_jvm_arg();
}

}  // namespace corvane::app
