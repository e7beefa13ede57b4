// SPDX-License-Identifier: MIT
// The interface commands that change who may join a dedicated server:
// whitelist, operators, bans of players and addresses, and kicks. Each list
// command changes the file in the server's folder first and then, when the
// server has a live RCON connection, repeats the change on the running server.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/server/rcon.hpp"

namespace corvane::server {

// The canonical text of an IPv4 address (dotted decimal) or an IPv6 address
// (RFC 5952: lower case, the longest run of zero groups compressed); none for
// any other text, ports, brackets and zones included.
std::optional<std::string> canonical_ip_address(std::string_view text);

// The game commands that name a player check the name first and send nothing
// for an invalid one; the address commands send the canonical address.
// Reasons lose their control characters and are cut to 256 characters; none
// gives the command without a reason.
RconResult rcon_kick(RconClient& client, std::string_view name, std::optional<std::string_view> reason);
RconResult rcon_ban(RconClient& client, std::string_view name, std::optional<std::string_view> reason);
RconResult rcon_pardon(RconClient& client, std::string_view name);
RconResult rcon_ban_ip(RconClient& client, std::string_view ip, std::optional<std::string_view> reason);
RconResult rcon_pardon_ip(RconClient& client, std::string_view ip);
RconResult rcon_op(RconClient& client, std::string_view name);
RconResult rcon_deop(RconClient& client, std::string_view name);
RconResult rcon_whitelist_add(RconClient& client, std::string_view name);
RconResult rcon_whitelist_remove(RconClient& client, std::string_view name);

// The bodies of the interface commands; failures are the message texts the
// page shows.
using PlayerCommandResult = std::expected<void, std::string>;
PlayerCommandResult whitelist_add(std::string instance_id, std::string username);
PlayerCommandResult whitelist_remove(std::string instance_id, std::string username);
PlayerCommandResult op_add(std::string instance_id, std::string username, std::uint8_t level);
PlayerCommandResult op_remove(std::string instance_id, std::string username);
PlayerCommandResult player_ban(std::string instance_id, std::string username, std::string reason);
PlayerCommandResult player_unban(std::string instance_id, std::string username);
PlayerCommandResult ip_ban(std::string instance_id, std::string ip, std::string reason);
PlayerCommandResult ip_unban(std::string instance_id, std::string ip);
PlayerCommandResult kick_player(std::string instance_id, std::string username, std::string reason);

}  // namespace corvane::server
