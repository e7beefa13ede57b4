// SPDX-License-Identifier: MIT
// Query values of the Modrinth requests: lists sent as their compact JSON
// text, percent-encoded (ASCII letters, digits and "-._~" stay, every other
// byte becomes %XX, a space %20).
#pragma once

#include <string>
#include <vector>

namespace corvane::catalog {

// A list holding the one text (a game version or loader filter).
std::string encode_json_string_param(const std::string& value);
std::string encode_json_string_list_param(const std::vector<std::string>& values);
// A list of lists (search facets: groups that must all hold, each an OR).
std::string encode_json_facets_param(const std::vector<std::vector<std::string>>& facets);

}  // namespace corvane::catalog
