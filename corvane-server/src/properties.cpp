// SPDX-License-Identifier: MIT
#include "corvane/server/properties.hpp"

#include <ranges>

#include "corvane/base/utils.hpp"

namespace corvane::server {

std::map<std::string, std::string> parse_properties(std::string_view text) {
  std::map<std::string, std::string> properties;
  for (auto piece : std::views::split(text, '\n')) {
    std::string_view line = base::trim_unicode(std::string_view(piece.begin(), piece.end()));
    if (line.empty() || line.front() == '#' || line.front() == '!') continue;
    const auto cut = line.find_first_of("=:");
    const auto key = base::trim_unicode(line.substr(0, cut));
    const auto value =
        cut == std::string_view::npos ? std::string_view() : base::trim_unicode(line.substr(cut + 1));
    properties[std::string(key)] = std::string(value);
  }
  return properties;
}

}  // namespace corvane::server
