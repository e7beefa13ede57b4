// SPDX-License-Identifier: MIT
// Player names and the UUIDs the server's player lists store beside them:
// derived from the name alone for servers in offline mode, otherwise the
// account UUID the game's public profile service holds for the name.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/describe.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

inline constexpr auto kProfileLookupTimeLimit = std::chrono::seconds(10);

// The profile service's answer; only "id" is used, the name in the service's
// spelling never replaces the one the user typed.
struct MojangProfile {
  std::string id;
  std::string name;
};
CORVANE_RECORD(MojangProfile, "MojangProfile", field(&MojangProfile::id, "id"),
               field(&MojangProfile::name, "name"))

// 1 to 16 characters (Unicode scalar values), each a Unicode letter or digit
// or "_"; otherwise the RCON failure "Invalid player name: ...", since the
// same check guards every game command that carries a name.
std::expected<void, GameServerError> validate_player_name(std::string_view name);

// The UUID an offline-mode server gives the name: MD5 of "OfflinePlayer:" and
// the name as typed, marked as a version 3 UUID of the RFC 4122 variant.
std::string offline_player_uuid(std::string_view name);

// Any of the usual UUID spellings (32 digits, hyphenated, in braces, the URN
// form; either letter case) as hyphenated lower-case text.
std::expected<std::string, std::string> parse_uuid(std::string_view text);

// The UUID the profile service holds for the name; none when it knows no such
// account; `Network` for every failure of the exchange.
std::expected<std::optional<std::string>, GameServerError> fetch_mojang_profile(std::string_view name);

// The UUID to store for a player added to a list of the server in `folder`:
// the name is checked first, then server.properties decides between the
// offline UUID and the profile service. Failures are ready message texts.
std::expected<std::string, std::string> resolve_player_uuid(const std::filesystem::path& folder,
                                                            std::string_view name);

// The body of the `lookup_player_uuid` interface command: the service's
// answer for the name as given, unchecked.
std::expected<std::optional<std::string>, std::string> lookup_player_uuid(std::string username);

}  // namespace corvane::server
