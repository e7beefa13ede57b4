// SPDX-License-Identifier: MIT
#include "lib/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvane::logs {
namespace {

// The SipHash paper's key 00 01 .. 0f; message i is the bytes 00 .. i-1.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i);
  return m;
}

TEST(SipHash, OfficialSipHash24Vectors) {
  struct Case {
    std::size_t length;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL},  {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
      {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(siphash(counting(c.length), kK0, kK1, 2, 4), c.expected) << "length " << c.length;
  }
}

TEST(SipHash, SipHash13ZeroKeyValues) {
  // The 1-3 variant runs the code the 2-4 vectors above check, with one
  // compression and three finalisation rounds. The empty input's value is the
  // widely published SipHash-1-3 zero-key hash of nothing; the others are
  // values of this implementation, kept so a change to it shows.
  EXPECT_EQ(siphash13_zero_key({}), 0xd1fba762150c532cULL);
  EXPECT_EQ(siphash13_zero_key(counting(15)), 0xf30eb725bb91c9eaULL);
  std::vector<std::uint8_t> title = {'A', 'b', 0xFF};
  EXPECT_NE(siphash13_zero_key(title), siphash(title, 0, 0, 2, 4));
}

}  // namespace
}  // namespace corvane::logs
