// SPDX-License-Identifier: MIT
// A dedicated server starts only when its owner accepted the EULA in the
// server folder's eula.txt.
#pragma once

#include <filesystem>

#include "corvane/base/error.hpp"

namespace corvane::instances {

// Succeeds when eula.txt sets the property "eula" to true (any letter case, as
// the server itself reads it); otherwise `InvalidConfig` with the texts the
// server settings page refers to.
base::Status check_eula(const std::filesystem::path& server_dir);

}  // namespace corvane::instances
