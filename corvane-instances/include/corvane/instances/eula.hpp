// SPDX-License-Identifier: MIT
// A dedicated server starts only when its owner accepted the EULA in the
// server folder's eula.txt.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::instances {

// The key/value lines of a Java properties text (the server's eula.txt and
// server.properties): "#" and "!" lines are comments, a key ends at the first
// "=" or ":", blanks around key and value are dropped, the last line of a key wins.
std::map<std::string, std::string> parse_properties(std::string_view text);

// Succeeds when eula.txt sets the property "eula" to true (any letter case, as
// the server itself reads it); otherwise `InvalidConfig` with the texts the
// server settings page refers to.
base::Status check_eula(const std::filesystem::path& server_dir);

}  // namespace corvane::instances
