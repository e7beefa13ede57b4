// SPDX-License-Identifier: MIT
#include "corvane/game/version_numbers.hpp"

#include "version_io.hpp"

namespace corvane::game {

std::vector<std::uint64_t> version_components(std::string_view text) {
  std::vector<std::uint64_t> out;
  for (;;) {
    const std::size_t end = text.find_first_of(".-");
    out.push_back(detail::parse_unsigned<std::uint64_t>(text.substr(0, end)).value_or(0));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

}  // namespace corvane::game
