// SPDX-License-Identifier: MIT
#include "corvane/base/error.hpp"

namespace corvane::base {

UserError LauncherError::to_user_error(Language) const { return UserError{code(), display(), {}, {}}; }

}  // namespace corvane::base
