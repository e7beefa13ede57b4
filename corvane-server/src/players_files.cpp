// SPDX-License-Identifier: MIT
#include "corvane/server/players_files.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/paths.hpp"
#include "files.hpp"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;
namespace codec = base::codec;
using OrderedJson = nlohmann::ordered_json;

constexpr std::string_view kWhitelistFile = "whitelist.json";
constexpr std::string_view kOpsFile = "ops.json";
constexpr std::string_view kBannedPlayersFile = "banned-players.json";
constexpr std::string_view kBannedIpsFile = "banned-ips.json";

// The keys of each object element that its record does not describe.
template <class Entry>
void keep_other_fields(std::string_view text, std::vector<Entry>& list) {
  OrderedJson tree;
  try {
    tree = OrderedJson::parse(text);
  } catch (const nlohmann::json::exception&) {
    // The record reader accepted the text, so this does not happen; without
    // the tree the records simply carry no further keys.
    return;
  }
  if (!tree.is_array() || tree.size() != list.size()) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!tree[i].is_object()) continue;
    const nlohmann::json known = codec::to_value(list[i]);
    for (auto& [key, value] : tree[i].items()) {
      if (!known.contains(key)) list[i].other_fields[key] = std::move(value);
    }
  }
}

template <class Entry>
ServerResult<std::vector<Entry>> read_list(const fs::path& folder, std::string_view file) {
  const fs::path path = folder / file;
  if (!exists_quietly(path)) return std::vector<Entry>{};
  auto text = read_text_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto list = codec::from_json<std::vector<Entry>>(*text);
  if (!list) {
    return std::unexpected(GameServerError::make(GameServerErrorKind::Config,
                                                 fmt::format("Failed to parse {}: {}", file, list.error())));
  }
  keep_other_fields(*text, *list);
  return std::move(*list);
}

template <class Entry>
ServerResult<void> write_list(const fs::path& folder, std::string_view file, const std::vector<Entry>& list) {
  std::string text;
  try {
    OrderedJson tree = OrderedJson::array();
    for (const Entry& entry : list) {
      // Parsing the record's own compact form keeps its fields in order.
      OrderedJson object = OrderedJson::parse(codec::to_json(entry));
      for (const auto& [key, value] : entry.other_fields.items()) {
        if (!object.contains(key)) object[key] = value;
      }
      tree.push_back(std::move(object));
    }
    text = tree.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(GameServerError::make(GameServerErrorKind::Json, e.what()));
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return std::unexpected(
        GameServerError::io(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (auto written = base::write_file_atomic(folder / file, text); !written) {
    const base::LauncherError& error = written.error();
    return std::unexpected(
        GameServerError::io(error.io.message.empty() ? error.display() : error.io.message));
  }
  return {};
}

}  // namespace

ServerResult<std::vector<WhitelistEntry>> read_whitelist(const fs::path& folder) {
  return read_list<WhitelistEntry>(folder, kWhitelistFile);
}
ServerResult<void> write_whitelist(const fs::path& folder, const std::vector<WhitelistEntry>& list) {
  return write_list(folder, kWhitelistFile, list);
}
ServerResult<std::vector<OpEntry>> read_ops(const fs::path& folder) {
  return read_list<OpEntry>(folder, kOpsFile);
}
ServerResult<void> write_ops(const fs::path& folder, const std::vector<OpEntry>& list) {
  return write_list(folder, kOpsFile, list);
}
ServerResult<std::vector<BannedPlayer>> read_banned_players(const fs::path& folder) {
  return read_list<BannedPlayer>(folder, kBannedPlayersFile);
}
ServerResult<void> write_banned_players(const fs::path& folder, const std::vector<BannedPlayer>& list) {
  return write_list(folder, kBannedPlayersFile, list);
}
ServerResult<std::vector<BannedIp>> read_banned_ips(const fs::path& folder) {
  return read_list<BannedIp>(folder, kBannedIpsFile);
}
ServerResult<void> write_banned_ips(const fs::path& folder, const std::vector<BannedIp>& list) {
  return write_list(folder, kBannedIpsFile, list);
}

void remove_entries_with_ip(std::vector<BannedIp>& list, std::string_view ip) {
  std::erase_if(list, [&](const BannedIp& entry) { return entry.ip == ip; });
}

std::unique_lock<std::mutex> lock_player_lists(const fs::path& folder) {
  static std::mutex registry_lock;
  // One mutex per folder for the life of the process: a server has a handful
  // of list edits, and a mutex that outlives its last user costs nothing.
  static std::map<fs::path, std::unique_ptr<std::mutex>> locks;
  std::mutex* lock = nullptr;
  {
    std::lock_guard guard(registry_lock);
    auto& slot = locks[folder.lexically_normal()];
    if (!slot) slot = std::make_unique<std::mutex>();
    lock = slot.get();
  }
  return std::unique_lock(*lock);
}

PlayerManagement get_player_management(std::string instance_id) {
  PlayerManagement out;
  auto folder = base::instance_dir(instance_id);
  if (!folder) return out;
  out.whitelist = read_whitelist(*folder).value_or(std::vector<WhitelistEntry>{});
  out.ops = read_ops(*folder).value_or(std::vector<OpEntry>{});
  out.banned_players = read_banned_players(*folder).value_or(std::vector<BannedPlayer>{});
  out.banned_ips = read_banned_ips(*folder).value_or(std::vector<BannedIp>{});
  return out;
}

}  // namespace corvane::server
