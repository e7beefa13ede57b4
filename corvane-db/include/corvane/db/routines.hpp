// SPDX-License-Identifier: MIT
// Small routines other features build on: the live monitor's repeat filter,
// RCON packet framing and the integrity repair's download-source lookup.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {

// Remembers the last 20 distinct lines (by their first 50 bytes, cut back to a
// character boundary). Owned and used by one monitor at a time.
class RecentLineFilter {
 public:
  // True when the line repeats a remembered one (it is then not remembered);
  // otherwise remembers it and gives false.
  bool is_recent_repeat(std::string_view line);

 private:
  std::deque<std::string> recent_;
};

struct RconPacket {
  std::int32_t request_id = 0;
  std::int32_t type = 0;
  std::string body;
};

// Source RCON framing: size (body + 10), id, type, body, two zero bytes; little-endian.
std::vector<std::uint8_t> encode_rcon_packet(const RconPacket& packet);

// What the `mods` table recorded about where a mod file came from; either
// column may be NULL (local files have neither, older rows no hash).
struct ModDownloadSource {
  std::optional<std::string> download_url;
  std::optional<std::string> file_hash;
};

// The row of the instance's mod stored under `file_name`, or else under
// `alt_file_name`; none when there is neither.
Result<std::optional<ModDownloadSource>> find_mod_download_row(Connection& conn, std::string_view instance_id,
                                                               std::string_view file_name,
                                                               std::string_view alt_file_name);

// The (download_url, file_hash) of that row when both are recorded; any
// failure, a missing row or a missing value gives nothing.
std::optional<std::pair<std::string, std::string>> find_mod_download_source(Connection& conn,
                                                                            std::string_view instance_id,
                                                                            std::string_view file_name,
                                                                            std::string_view alt_file_name);

}  // namespace corvane::db
