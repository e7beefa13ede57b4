// SPDX-License-Identifier: MIT
// The interface's command that adds an offline player; the active account's
// choice and the list are the store's own operations.
#pragma once

#include <string>

#include "auth/accounts.hpp"
#include "corvane/base/error.hpp"

namespace corvane::app::auth {

// Adds the offline player of the name (trimmed of white space), or finds the
// one it already has, and makes it the active account. A blank name is refused.
base::Result<Account> add_offline_account(std::string username);

}  // namespace corvane::app::auth
