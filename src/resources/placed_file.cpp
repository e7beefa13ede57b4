// SPDX-License-Identifier: MIT
#include "resources/placed_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace corvane::app {

namespace {

std::string decimal(Uint128 value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

std::string placed_file_json(const PlacedFile& file, int depth) {
  const std::string outer(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string inner = outer + "  ";
  const std::string path =
      nlohmann::json(file.path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return fmt::format("{{\n{0}\"path\": {2},\n{0}\"len\": {3},\n{0}\"modified_ms\": {4}\n{1}}}", inner, outer,
                     path, file.len, decimal(file.modified_ms));
}

}  // namespace corvane::app
