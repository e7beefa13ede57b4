// SPDX-License-Identifier: MIT
// Who is on a server: the answer of the game command "list".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"

namespace corvane::server {

struct PlayerListReply {
  std::uint32_t online = 0;
  std::uint32_t max = 0;
  std::vector<std::string> players;  // in the order the server listed them
  bool operator==(const PlayerListReply&) const = default;
};
CORVANE_RECORD(PlayerListReply, "PlayerListReply", field(&PlayerListReply::online, "online"),
               field(&PlayerListReply::max, "max"), field(&PlayerListReply::players, "players"))

// "There are 2 of a max of 20 players online: Alex, Steve": exactly two
// numbers before the first ":", the comma-separated names after it.
std::optional<PlayerListReply> parse_player_list_reply(std::string_view reply);

}  // namespace corvane::server
