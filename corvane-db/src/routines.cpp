// SPDX-License-Identifier: MIT
#include "corvane/db/routines.hpp"

#include <algorithm>

namespace corvane::db {

namespace {

constexpr std::size_t kRecentLimit = 21;
constexpr std::size_t kKeyBytes = 50;

std::string_view comparison_key(std::string_view line) {
  if (line.size() <= kKeyBytes) return line;
  std::size_t end = kKeyBytes;
  // Step back over continuation bytes so the key never splits a character.
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end);
}

void put_le32(std::vector<std::uint8_t>& out, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

bool RecentLineFilter::is_recent_repeat(std::string_view line) {
  if (recent_.size() >= kRecentLimit) recent_.pop_front();
  auto key = comparison_key(line);
  if (std::any_of(recent_.begin(), recent_.end(),
                  [&](const std::string& seen) { return comparison_key(seen) == key; })) {
    return true;
  }
  recent_.emplace_back(line);
  return false;
}

std::vector<std::uint8_t> encode_rcon_packet(const RconPacket& packet) {
  std::vector<std::uint8_t> out;
  out.reserve(packet.body.size() + 14);
  put_le32(out, static_cast<std::int32_t>(packet.body.size() + 10));
  put_le32(out, packet.request_id);
  put_le32(out, packet.type);
  out.insert(out.end(), packet.body.begin(), packet.body.end());
  out.push_back(0);
  out.push_back(0);
  return out;
}

Result<std::optional<ModDownloadSource>> find_mod_download_row(Connection& conn, std::string_view instance_id,
                                                               std::string_view file_name,
                                                               std::string_view alt_file_name) {
  return conn.query_optional(
      "SELECT download_url, file_hash FROM mods\n"
      "             WHERE instance_id = ?1 AND (file_name = ?2 OR file_name = ?3)\n"
      "             ORDER BY file_name = ?2 DESC LIMIT 1",
      [](const Row& row) -> Result<ModDownloadSource> {
        ModDownloadSource out;
        if (auto ok = row.read(out.download_url, out.file_hash); !ok)
          return std::unexpected(std::move(ok.error()));
        return out;
      },
      instance_id, file_name, alt_file_name);
}

std::optional<std::pair<std::string, std::string>> find_mod_download_source(Connection& conn,
                                                                            std::string_view instance_id,
                                                                            std::string_view file_name,
                                                                            std::string_view alt_file_name) {
  auto found = find_mod_download_row(conn, instance_id, file_name, alt_file_name);
  if (!found || !*found || !(*found)->download_url || !(*found)->file_hash) return std::nullopt;
  return std::pair{std::move(*(*found)->download_url), std::move(*(*found)->file_hash)};
}

}  // namespace corvane::db
