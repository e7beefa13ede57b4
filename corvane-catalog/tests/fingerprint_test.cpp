// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/fingerprint.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "corvane/testing/files.hpp"

namespace corvane::catalog {
namespace {

using corvane::testing::TempDir;
using corvane::testing::write_file;

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Murmur2, AgreesWithThePublishedFunction) {
  struct Case {
    std::string_view input;
    std::uint32_t seed;
    std::uint32_t expected;
  };
  for (auto c : {Case{"", 0, 0x00000000}, Case{"a", 0, 0x92685f5e}, Case{"ab", 0, 0x1aa14063},
                 Case{"abc", 0, 0x13577c9b}, Case{"abcd", 0, 0x26873021}, Case{"abcde", 0, 0x5f09a8de},
                 Case{"abcde", 1, 0xcec85d7e}, Case{"", 1, 1540447798u},
                 Case{"hello world", 0x9747b28c, 0x48d0c363}}) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(murmur2(bytes(c.input), c.seed), c.expected);
  }
}

TEST(CurseForgeFingerprint, IgnoresWhiteSpaceBytes) {
  TempDir dir;
  write_file(dir / "blank", " \t\r\n  \n");
  write_file(dir / "a", "hello world\r\n");
  write_file(dir / "b", "hel lo\tworld");
  EXPECT_EQ(compute_curseforge_fingerprint(dir / "blank"), 1540447798u);
  EXPECT_EQ(compute_curseforge_fingerprint(dir / "a"), murmur2(bytes("helloworld"), 1));
  EXPECT_EQ(compute_curseforge_fingerprint(dir / "a"), compute_curseforge_fingerprint(dir / "b"));
  EXPECT_EQ(compute_curseforge_fingerprint(dir / "missing"), std::nullopt);
  EXPECT_EQ(compute_curseforge_fingerprint(dir.path()), std::nullopt);  // a folder can't be read
}

}  // namespace
}  // namespace corvane::catalog
