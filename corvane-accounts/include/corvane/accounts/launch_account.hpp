// SPDX-License-Identifier: MIT
// The player identity a game is launched with when it plays offline.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/accounts/accounts.hpp"
#include "corvane/base/error.hpp"
#include "corvane/instances/host.hpp"

namespace corvane::accounts {

// The stable offline UUID of a player name: the name-based (SHA-1) UUID in the
// DNS namespace of "OfflinePlayer:" followed by the name, hyphenated lower case.
std::string offline_player_uuid(std::string_view name);

// The offline identity: the instance's own name when it has one, else the
// active offline account's, else the `default_username` setting, else
// "Player". The access token is the UUID without hyphens. Nothing is stored.
base::Result<instances::LaunchAccount> offline_launch_account(std::optional<std::string> instance_username,
                                                              const std::optional<Account>& active);

}  // namespace corvane::accounts
