// SPDX-License-Identifier: MIT
// Which Java major a game version needs: the version record's own javaVersion
// when it is on disk, otherwise a fixed table keyed by the shape of the id.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::game {

// The major the version's record asks for when it can be loaded and names
// one, else the table's answer. Reads files; never fails.
std::uint32_t required_java_major(std::string_view version_id);

// The same from the worker pool: the lookup runs as one blocking-pool job,
// and a job that fails falls back to the table.
std::uint32_t required_java_major_async(std::string_view version_id);

// The table: weekly snapshots by their year, 1.16 and older (and every id the
// rules can't read) 8, 1.17 to 1.20.4 17, later 1.x 21, new-style ids below
// 26 21 and from 26 on 25.
std::uint32_t java_major_for_mc_version(std::string_view version_id);

// The number formed by the text's leading ASCII digits ("5-pre1" gives 5).
std::optional<std::uint32_t> leading_number(std::string_view text);

}  // namespace corvane::game
