// SPDX-License-Identifier: MIT
// Fingerprints of game data the code editor has read, for its data cache.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvane::editor {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace corvane::editor
