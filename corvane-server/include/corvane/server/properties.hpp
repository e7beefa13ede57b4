// SPDX-License-Identifier: MIT
// The Java properties texts a dedicated server keeps in its folder
// (server.properties, eula.txt).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace corvane::server {

// The key/value lines of a Java properties text: "#" and "!" lines are
// comments, a key ends at the first "=" or ":", blanks around key and value
// are dropped, the last line of a key wins.
std::map<std::string, std::string> parse_properties(std::string_view text);

}  // namespace corvane::server
