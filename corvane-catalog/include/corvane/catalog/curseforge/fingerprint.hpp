// SPDX-License-Identifier: MIT
// The file fingerprint the CurseForge catalogue looks files up by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace corvane::catalog {

// 32-bit MurmurHash2 (m = 0x5bd1e995, r = 24).
std::uint32_t murmur2(std::span<const std::uint8_t> bytes, std::uint32_t seed);

// The catalogue's fingerprint of bytes in memory: MurmurHash2 (seed 1) of the
// bytes without tab, LF, CR and space.
std::uint32_t curseforge_fingerprint(std::span<const std::uint8_t> bytes);

// MurmurHash2 (seed 1) of the file with every tab, LF, CR and space byte
// removed; none when the file can't be read. Blocks.
std::optional<std::uint32_t> compute_curseforge_fingerprint(const std::filesystem::path& path);

}  // namespace corvane::catalog
