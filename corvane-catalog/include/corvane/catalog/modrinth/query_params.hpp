// SPDX-License-Identifier: MIT
// Query values of the catalogue requests.
#pragma once

#include <string>
#include <vector>

namespace corvane::catalog {

// The compact JSON array of the texts, percent-encoded as one query value:
// ASCII letters, digits and "-._~" stay, every other byte becomes %XX.
std::string encode_json_string_list_param(const std::vector<std::string>& values);

}  // namespace corvane::catalog
