// SPDX-License-Identifier: MIT
// Version texts of the game and of mod loaders read as lists of numbers, which
// the loader installers compare element by element.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::game {

// The pieces between "." and "-" separators, each read as an unsigned number
// (0 for a piece that is not one). Never empty: "" gives {0}.
std::vector<std::uint64_t> version_components(std::string_view text);

}  // namespace corvane::game
