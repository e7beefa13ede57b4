// SPDX-License-Identifier: MIT
#include "corvane/server/players.hpp"

#include <charconv>

#include "corvane/base/utils.hpp"
#include "corvane/server/rcon.hpp"

namespace corvane::server {
std::optional<PlayerListReply> parse_player_list_reply(std::string_view reply) {
  const std::string text = strip_color_codes(reply);
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string_view counts = std::string_view(text).substr(0, colon);
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < counts.size();) {
    if (counts[i] < '0' || counts[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < counts.size() && counts[i] >= '0' && counts[i] <= '9') ++i;
    std::uint32_t value = 0;
    // A run too large for 32 bits is no count at all.
    if (std::from_chars(counts.data() + start, counts.data() + i, value).ec == std::errc())
      numbers.push_back(value);
  }
  if (numbers.size() != 2) return std::nullopt;
  PlayerListReply out{numbers[0], numbers[1], {}};
  std::string_view names = std::string_view(text).substr(colon + 1);
  while (true) {
    const auto comma = names.find(',');
    const auto name = base::trim_unicode(names.substr(0, comma));
    if (!name.empty()) out.players.emplace_back(name);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace corvane::server
