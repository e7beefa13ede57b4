// SPDX-License-Identifier: MIT
#include "auth/accounts.hpp"

#include "auth/authlib.hpp"
#include "auth/elyby.hpp"
#include "auth/launch_account.hpp"
#include "auth/microsoft.hpp"
#include "instances/roles.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::app {

base::Result<instances::LaunchAccount> AppLaunchAccounts::resolve_launch_account(
    std::optional<std::string> instance_username) {
  auto active = auth::get_active_account();
  if (!active) return std::unexpected(std::move(active.error()));
  // Signed-in accounts play as themselves; the instance's name only applies offline.
  if (*active && (*active)->account_type == "microsoft") {
    auto session = auth::microsoft_launch_session(**active, settings::secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  if (*active && (*active)->account_type == "ely_by") {
    auto session = auth::ensure_ely_session(**active, settings::secrets_store());
    if (!session) return std::unexpected(session.error().to_launcher_error());
    return std::move(*session);
  }
  return auth::offline_launch_account(std::move(instance_username), *active);
}

base::Result<std::optional<std::string>> AppLaunchAccounts::ensure_authlib_injector() {
  return auth::authlib_injector_jvm_arg();
}

}  // namespace corvane::app
