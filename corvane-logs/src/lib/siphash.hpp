// SPDX-License-Identifier: MIT
// SipHash with a chosen number of compression (c) and finalisation (d) rounds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::logs {

std::uint64_t siphash(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds);

// SipHash-1-3 with both keys 0: the hash behind the stable ids of solutions
// that have no automatic fix.
inline std::uint64_t siphash13_zero_key(std::span<const std::uint8_t> data) {
  return siphash(data, 0, 0, 1, 3);
}

}  // namespace corvane::logs
