// SPDX-License-Identifier: MIT
// Columns that hold a JSON array as text. A damaged text must not hide the
// rest of the row from the user, so it reads as an empty list; only a value
// that is not text at all fails the row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// A JSON array of texts (white space around it allowed); anything else gives an empty list.
std::vector<std::string> parse_json_text_list(std::string_view text);
// The column as text, parsed as above; NULL or a non-text value fails the row.
Result<std::vector<std::string>> read_json_text_list(const Row& row, int column);

// A JSON array of signed 64-bit integers; anything else gives an empty list.
std::vector<std::int64_t> parse_json_id_list(std::string_view text);
Result<std::vector<std::int64_t>> read_json_id_list(const Row& row, int column);

}  // namespace corvane::db
