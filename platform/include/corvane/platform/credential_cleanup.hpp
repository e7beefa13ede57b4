// SPDX-License-Identifier: MIT
// The uninstall clean-up of what the program left in the user's keyring.
#pragma once

#include <cstddef>

namespace corvane::platform {

// Deletes every credential the program stored in the Secret Service; the
// number deleted. A keyring that can't be reached deletes nothing.
std::size_t remove_stored_credentials();

}  // namespace corvane::platform
