// SPDX-License-Identifier: MIT
// The player lists of a dedicated server, kept in its folder as the server
// itself keeps them: whitelist.json, ops.json, banned-players.json and
// banned-ips.json, each one JSON array of records.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

// Every record keeps the keys of its file entry that it does not describe
// (another server program may add some), in file order, and writes them back
// after its own fields. They take no part in the interface's answer.
struct WhitelistEntry {
  std::string uuid;
  std::string name;
  nlohmann::ordered_json other_fields = nlohmann::ordered_json::object();
  bool operator==(const WhitelistEntry&) const = default;
};
CORVANE_RECORD(WhitelistEntry, "WhitelistEntry", field(&WhitelistEntry::uuid, "uuid"),
               field(&WhitelistEntry::name, "name"))

struct OpEntry {
  std::string uuid;
  std::string name;
  std::uint8_t level = 0;
  bool bypasses_player_limit = false;
  nlohmann::ordered_json other_fields = nlohmann::ordered_json::object();
  bool operator==(const OpEntry&) const = default;
};
CORVANE_RECORD(OpEntry, "OpEntry", field(&OpEntry::uuid, "uuid"), field(&OpEntry::name, "name"),
               field(&OpEntry::level, "level"),
               field(&OpEntry::bypasses_player_limit, "bypassesPlayerLimit").defaulted())

struct BannedPlayer {
  std::string uuid;
  std::string name;
  std::string created;
  std::string source;
  std::string expires;
  std::string reason;
  nlohmann::ordered_json other_fields = nlohmann::ordered_json::object();
  bool operator==(const BannedPlayer&) const = default;
};
CORVANE_RECORD(BannedPlayer, "BannedPlayer", field(&BannedPlayer::uuid, "uuid"),
               field(&BannedPlayer::name, "name"), field(&BannedPlayer::created, "created"),
               field(&BannedPlayer::source, "source"), field(&BannedPlayer::expires, "expires"),
               field(&BannedPlayer::reason, "reason"))

struct BannedIp {
  std::string ip;
  std::string created;
  std::string source;
  std::string expires;
  std::string reason;
  nlohmann::ordered_json other_fields = nlohmann::ordered_json::object();
  bool operator==(const BannedIp&) const = default;
};
CORVANE_RECORD(BannedIp, "BannedIp", field(&BannedIp::ip, "ip"), field(&BannedIp::created, "created"),
               field(&BannedIp::source, "source"), field(&BannedIp::expires, "expires"),
               field(&BannedIp::reason, "reason"))

struct PlayerManagement {
  std::vector<WhitelistEntry> whitelist;
  std::vector<OpEntry> ops;
  std::vector<BannedPlayer> banned_players;
  std::vector<BannedIp> banned_ips;
};
CORVANE_RECORD(PlayerManagement, "PlayerManagement", field(&PlayerManagement::whitelist, "whitelist"),
               field(&PlayerManagement::ops, "ops"),
               field(&PlayerManagement::banned_players, "banned_players"),
               field(&PlayerManagement::banned_ips, "banned_ips"))

// A missing file reads as an empty list; a file that is not a JSON array of
// the records fails with `Config` "Failed to parse {file}: {}" and stays as it
// is. Writes replace the whole file in one step (never leaving it short) and
// fail with `Io` when the folder does not exist.
ServerResult<std::vector<WhitelistEntry>> read_whitelist(const std::filesystem::path& folder);
ServerResult<void> write_whitelist(const std::filesystem::path& folder,
                                   const std::vector<WhitelistEntry>& list);
ServerResult<std::vector<OpEntry>> read_ops(const std::filesystem::path& folder);
ServerResult<void> write_ops(const std::filesystem::path& folder, const std::vector<OpEntry>& list);
ServerResult<std::vector<BannedPlayer>> read_banned_players(const std::filesystem::path& folder);
ServerResult<void> write_banned_players(const std::filesystem::path& folder,
                                        const std::vector<BannedPlayer>& list);
ServerResult<std::vector<BannedIp>> read_banned_ips(const std::filesystem::path& folder);
ServerResult<void> write_banned_ips(const std::filesystem::path& folder, const std::vector<BannedIp>& list);

// Removes the records whose name equals `name` with only ASCII letters
// compared without case; the others keep their order.
template <class Entry>
void remove_entries_named(std::vector<Entry>& list, std::string_view name) {
  std::erase_if(list, [&](const Entry& entry) { return base::equals_ignore_ascii_case(entry.name, name); });
}
// Removes the records whose "ip" is exactly `ip`.
void remove_entries_with_ip(std::vector<BannedIp>& list, std::string_view ip);

// Held while a command reads, changes and writes back one of the folder's
// list files, so two commands on one server never lose each other's change.
std::unique_lock<std::mutex> lock_player_lists(const std::filesystem::path& folder);

// The body of the `get_player_management` interface command: the four lists,
// each empty when its file is missing or can't be read.
PlayerManagement get_player_management(std::string instance_id);

}  // namespace corvane::server
