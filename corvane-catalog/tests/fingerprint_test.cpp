// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/fingerprint.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "corvane/testing/files.hpp"
#include "corvane/testing/jar.hpp"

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

// A second opinion on the fingerprint: MurmurHash2 written afresh in Python
// from Austin Appleby's published reference (MurmurHash2.cpp in the SMHasher
// project: m = 0x5bd1e995, r = 24, h = seed ^ len, tail XORed in from its
// last byte down, final avalanche 13/15), over the file's bytes without tab,
// LF, CR and space, seed 1, as the catalogue's API documentation describes.
constexpr std::string_view kReference = R"(
import struct, sys
M = 0x5bd1e995
def murmur2(data, seed):
    h = (seed ^ len(data)) & 0xFFFFFFFF
    whole = len(data) // 4 * 4
    for (k,) in struct.iter_unpack('<I', data[:whole]):
        k = (k * M) & 0xFFFFFFFF
        k ^= k >> 24
        k = (k * M) & 0xFFFFFFFF
        h = ((h * M) & 0xFFFFFFFF) ^ k
    tail = data[whole:]
    if len(tail) == 3: h ^= tail[2] << 16
    if len(tail) >= 2: h ^= tail[1] << 8
    if len(tail) >= 1:
        h ^= tail[0]
        h = (h * M) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * M) & 0xFFFFFFFF
    h ^= h >> 15
    return h
for path in sys.argv[1:]:
    print(murmur2(open(path, 'rb').read().translate(None, b'\t\n\r '), 1))
)";

std::vector<std::uint32_t> reference_fingerprints(const std::vector<std::filesystem::path>& files,
                                                  const std::filesystem::path& dir) {
  corvane::testing::write_file(dir / "reference.py", std::string(kReference));
  std::string command = "python3 " + (dir / "reference.py").string();
  for (const auto& file : files) command += " '" + file.string() + "'";
  std::vector<std::uint32_t> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  unsigned long value = 0;
  while (std::fscanf(pipe, "%lu", &value) == 1) out.push_back(static_cast<std::uint32_t>(value));
  ::pclose(pipe);
  return out;
}

TEST(CurseForgeFingerprint, JarsMatchAnIndependentComputation) {
  TempDir dir;
  std::vector<std::filesystem::path> jars;
  // Stripped lengths around every tail length, white space of every kind
  // (and bytes that are not fingerprint white space), compressed entries.
  const std::vector<corvane::testing::JarEntries> contents = {
      {{"empty", ""}},
      {{"fabric.mod.json", R"({"schemaVersion": 1, "id": "example",\n\t"version": "1.0.0"})"}},
      {{"META-INF/mods.toml", "modLoader=\"javafml\"\r\n[[mods]]\r\nmodId=\"x\"\r\n"},
       {"a/B.class", std::string("\xCA\xFE\xBA\xBE\x0B\x0C\xA0 \t", 9)}},
      {{"big.txt", std::string(100000, ' ') + std::string(70001, 'q')}},
  };
  for (std::size_t i = 0; i < contents.size(); ++i) {
    jars.push_back(dir / ("mod-" + std::to_string(i) + ".jar"));
    corvane::testing::write_jar(jars.back(), contents[i]);
  }
  for (std::string_view text : {"abcd", "abcde", "abcdef", "abcdefg", " a\tb\r\nc "}) {
    jars.push_back(dir / ("plain-" + std::to_string(jars.size())));
    write_file(jars.back(), std::string(text));
  }
  const auto expected = reference_fingerprints(jars, dir.path());
  ASSERT_EQ(expected.size(), jars.size())
      << "the reference computation (python3) gave no value for every file";
  for (std::size_t i = 0; i < jars.size(); ++i) {
    SCOPED_TRACE(jars[i].filename().string());
    EXPECT_EQ(compute_curseforge_fingerprint(jars[i]), expected[i]);
    const std::string bytes = corvane::testing::read_file(jars[i]);
    EXPECT_EQ(
        curseforge_fingerprint(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
        expected[i]);
  }
  // The known value for "abc" (hexadecimal 60A4FCC1), whatever white space surrounds it.
  EXPECT_EQ(curseforge_fingerprint(bytes(" a\tb\r\nc ")), 1621425345u);
}

}  // namespace
}  // namespace corvane::catalog
