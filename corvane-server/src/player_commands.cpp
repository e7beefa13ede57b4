// SPDX-License-Identifier: MIT
#include "corvane/server/player_commands.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <asio/ip/address.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/server/players_files.hpp"
#include "corvane/server/profiles.hpp"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;

constexpr std::string_view kTarget = "corvane_lib::server::players";
constexpr std::string_view kBanSource = "Corvane";
constexpr std::string_view kBanExpires = "forever";

RconResult named_command(RconClient& client, std::string_view verb, std::string_view name,
                         std::optional<std::string_view> reason = std::nullopt) {
  if (auto valid = validate_player_name(name); !valid) return std::unexpected(std::move(valid.error()));
  std::string command = fmt::format("{} {}", verb, name);
  if (reason) command += " " + sanitize_rcon_text(*reason);
  return rcon_send_command(client, command);
}

RconResult address_command(RconClient& client, std::string_view verb, std::string_view ip,
                           std::optional<std::string_view> reason = std::nullopt) {
  auto canonical = canonical_ip_address(ip);
  if (!canonical) {
    return std::unexpected(GameServerError::make(GameServerErrorKind::RconConnectionFailed,
                                                 fmt::format("Invalid IP address: {}", base::capped_echo(ip))));
  }
  std::string command = fmt::format("{} {}", verb, *canonical);
  if (reason) command += " " + sanitize_rcon_text(*reason);
  return rcon_send_command(client, command);
}

// A reason goes to the game command only when the user gave one.
std::optional<std::string_view> given(const std::string& reason) {
  if (reason.empty()) return std::nullopt;
  return reason;
}

// "2025-03-01 14:05:09 +0000": when a ban was made, in UTC.
std::string ban_created_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  return fmt::format("{:%Y-%m-%d %H:%M:%S} +0000", utc);
}

template <class Entry>
struct ListFile {
  ServerResult<std::vector<Entry>> (*read)(const fs::path&);
  ServerResult<void> (*write)(const fs::path&, const std::vector<Entry>&);
};
constexpr ListFile<WhitelistEntry> kWhitelist{read_whitelist, write_whitelist};
constexpr ListFile<OpEntry> kOps{read_ops, write_ops};
constexpr ListFile<BannedPlayer> kBannedPlayers{read_banned_players, write_banned_players};
constexpr ListFile<BannedIp> kBannedIps{read_banned_ips, write_banned_ips};

// The game command that repeats a change on the running server; empty when
// the change is not repeated.
using LiveStep = std::function<RconResult(RconClient&)>;

// One list command: the server folder, the UUID of the player when the
// command adds one, then under the folder's list lock the read, the edit
// (true when the file must be written back), the write and the `done` log
// line. A list that can't be read or parsed fails the command and is left as
// it is. Last the live step: the file already holds the change, so a failure
// there is only worth a warning.
template <class Entry, class Edit>
PlayerCommandResult run_list_command(const std::string& instance_id, std::optional<std::string_view> adds,
                                     ListFile<Entry> file, Edit&& edit, std::string_view done,
                                     std::string_view command, const LiveStep& live) {
  auto folder = base::instance_dir(instance_id);
  if (!folder) return std::unexpected(folder.error().display());
  std::string uuid;
  if (adds) {
    auto resolved = resolve_player_uuid(*folder, *adds);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    uuid = std::move(*resolved);
  }
  {
    auto lock = lock_player_lists(*folder);
    auto list = file.read(*folder);
    if (!list) return std::unexpected(format_game_server_error(list.error()));
    if (edit(*list, uuid)) {
      if (auto written = file.write(*folder, *list); !written)
        return std::unexpected(format_game_server_error(written.error()));
      log::info(kTarget, "{}", done);
    }
  }
  auto client = live ? get_rcon_client(instance_id) : nullptr;
  if (!client) return {};
  if (auto applied = live(*client); !applied) {
    log::warn(kTarget, "RCON: failed to apply {} live for {}: {}", command, instance_id,
              format_game_server_error(applied.error()));
  }
  return {};
}

// Edits that only remove: the file is written when something went.
template <class Remove>
auto removing(Remove remove) {
  return [remove](auto& list, const std::string&) {
    const std::size_t before = list.size();
    remove(list);
    return list.size() != before;
  };
}

}  // namespace

std::optional<std::string> canonical_ip_address(std::string_view text) {
  // A zone ("%eth0") names an interface of this machine, not a player's address.
  if (text.find('%') != std::string_view::npos) return std::nullopt;
  const std::string owned(text);
  std::error_code ec;
  if (text.find(':') == std::string_view::npos) {
    const auto v4 = asio::ip::make_address_v4(owned, ec);
    if (ec) return std::nullopt;
    return v4.to_string();
  }
  const auto v6 = asio::ip::make_address_v6(owned, ec);
  if (ec) return std::nullopt;
  return v6.to_string();
}

RconResult rcon_kick(RconClient& client, std::string_view name, std::optional<std::string_view> reason) {
  return named_command(client, "kick", name, reason);
}
RconResult rcon_ban(RconClient& client, std::string_view name, std::optional<std::string_view> reason) {
  return named_command(client, "ban", name, reason);
}
RconResult rcon_pardon(RconClient& client, std::string_view name) {
  return named_command(client, "pardon", name);
}
RconResult rcon_ban_ip(RconClient& client, std::string_view ip, std::optional<std::string_view> reason) {
  return address_command(client, "ban-ip", ip, reason);
}
RconResult rcon_pardon_ip(RconClient& client, std::string_view ip) {
  return address_command(client, "pardon-ip", ip);
}
RconResult rcon_op(RconClient& client, std::string_view name) { return named_command(client, "op", name); }
RconResult rcon_deop(RconClient& client, std::string_view name) {
  return named_command(client, "deop", name);
}
RconResult rcon_whitelist_add(RconClient& client, std::string_view name) {
  return named_command(client, "whitelist add", name);
}
RconResult rcon_whitelist_remove(RconClient& client, std::string_view name) {
  return named_command(client, "whitelist remove", name);
}

PlayerCommandResult whitelist_add(std::string instance_id, std::string username) {
  auto add = [&](std::vector<WhitelistEntry>& list, const std::string& uuid) {
    const bool listed = std::ranges::any_of(list, [&](const WhitelistEntry& entry) {
      return entry.uuid == uuid || base::equals_ignore_ascii_case(entry.name, username);
    });
    if (!listed) list.push_back(WhitelistEntry{uuid, username});
    return !listed;
  };
  return run_list_command(instance_id, username, kWhitelist, add,
                          fmt::format("Added player '{}' to whitelist", username), "whitelist_add",
                          [&](RconClient& client) { return rcon_whitelist_add(client, username); });
}

PlayerCommandResult whitelist_remove(std::string instance_id, std::string username) {
  return run_list_command(instance_id, std::nullopt, kWhitelist,
                          removing([&](auto& list) { remove_entries_named(list, username); }),
                          fmt::format("Removed player '{}' from whitelist", username), "whitelist_remove",
                          [&](RconClient& client) { return rcon_whitelist_remove(client, username); });
}

PlayerCommandResult op_add(std::string instance_id, std::string username, std::uint8_t level) {
  const auto stored = std::clamp<std::uint8_t>(level, 1, 4);
  auto add = [&](std::vector<OpEntry>& list, const std::string& uuid) {
    remove_entries_named(list, username);
    list.push_back(OpEntry{uuid, username, stored, stored >= 3});
    return true;
  };
  // The game's own "op" command grants the top level, so only that level is
  // repeated on the running server.
  LiveStep live;
  if (level == 4) live = [&](RconClient& client) { return rcon_op(client, username); };
  return run_list_command(instance_id, username, kOps, add,
                          fmt::format("Added player '{}' as operator (level {})", username, stored), "op_add",
                          live);
}

PlayerCommandResult op_remove(std::string instance_id, std::string username) {
  return run_list_command(instance_id, std::nullopt, kOps,
                          removing([&](auto& list) { remove_entries_named(list, username); }),
                          fmt::format("Removed operator status from player '{}'", username), "op_remove",
                          [&](RconClient& client) { return rcon_deop(client, username); });
}

PlayerCommandResult player_ban(std::string instance_id, std::string username, std::string reason) {
  auto add = [&](std::vector<BannedPlayer>& list, const std::string& uuid) {
    remove_entries_named(list, username);
    list.push_back(BannedPlayer{uuid, username, ban_created_now(), std::string(kBanSource),
                                std::string(kBanExpires), reason});
    return true;
  };
  return run_list_command(instance_id, username, kBannedPlayers, add,
                          fmt::format("Banned player '{}' (reason: {})", username, reason), "player_ban",
                          [&](RconClient& client) { return rcon_ban(client, username, given(reason)); });
}

PlayerCommandResult player_unban(std::string instance_id, std::string username) {
  return run_list_command(instance_id, std::nullopt, kBannedPlayers,
                          removing([&](auto& list) { remove_entries_named(list, username); }),
                          fmt::format("Unbanned player '{}'", username), "player_unban",
                          [&](RconClient& client) { return rcon_pardon(client, username); });
}

PlayerCommandResult ip_ban(std::string instance_id, std::string ip, std::string reason) {
  auto add = [&](std::vector<BannedIp>& list, const std::string&) {
    remove_entries_with_ip(list, ip);
    list.push_back(
        BannedIp{ip, ban_created_now(), std::string(kBanSource), std::string(kBanExpires), reason});
    return true;
  };
  return run_list_command(instance_id, std::nullopt, kBannedIps, add,
                          fmt::format("Banned IP '{}' (reason: {})", ip, reason), "ip_ban",
                          [&](RconClient& client) { return rcon_ban_ip(client, ip, given(reason)); });
}

PlayerCommandResult ip_unban(std::string instance_id, std::string ip) {
  return run_list_command(instance_id, std::nullopt, kBannedIps,
                          removing([&](auto& list) { remove_entries_with_ip(list, ip); }),
                          fmt::format("Unbanned IP '{}'", ip), "ip_unban",
                          [&](RconClient& client) { return rcon_pardon_ip(client, ip); });
}

PlayerCommandResult kick_player(std::string instance_id, std::string username, std::string reason) {
  auto client = get_rcon_client(instance_id);
  if (!client) return std::unexpected(std::string("Server is not running or RCON is not connected"));
  auto kicked = rcon_kick(*client, username, given(reason));
  if (!kicked) return std::unexpected(format_game_server_error(kicked.error()));
  return {};
}

}  // namespace corvane::server
