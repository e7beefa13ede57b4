// SPDX-License-Identifier: MIT
// One file the shared resource and shader packs feature placed into an
// instance, as its index file remembers it.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::app {

__extension__ typedef unsigned __int128 Uint128;

struct PlacedFile {
  std::string path;
  std::uint64_t len = 0;
  Uint128 modified_ms = 0;  // milliseconds; may exceed 64 bits
};

// The record as a pretty-printed JSON object (two blanks per level, the object
// itself opened at `depth` levels in): "path", "len", "modified_ms" in that
// order, "modified_ms" written in full even beyond 64 bits, which a JSON value
// tree could not hold exactly.
std::string placed_file_json(const PlacedFile& file, int depth = 0);

}  // namespace corvane::app
