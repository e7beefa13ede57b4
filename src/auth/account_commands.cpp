// SPDX-License-Identifier: MIT
#include "auth/account_commands.hpp"

#include "auth/launch_account.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::app::auth {

base::Result<Account> add_offline_account(std::string username) {
  const std::string name(base::trim_unicode(username));
  if (name.empty()) {
    return std::unexpected(base::LauncherError::invalid_config("Имя игрока не может быть пустым"));
  }
  return upsert_account("offline", name, offline_player_uuid(name), true);
}

}  // namespace corvane::app::auth
