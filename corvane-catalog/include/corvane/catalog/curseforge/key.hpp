// SPDX-License-Identifier: MIT
// The key the CurseForge catalogue asks of its clients.
#pragma once

#include <string>

namespace corvane::catalog {

// CURSEFORGE_API_KEY when set (even to the empty text), else the key
// configured at build time. Resolved once.
const std::string& curseforge_api_key();

}  // namespace corvane::catalog
