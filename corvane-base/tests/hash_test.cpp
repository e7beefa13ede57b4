// SPDX-License-Identifier: MIT
#include "corvane/base/hash.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane/base/blake3.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::base {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;
using corvane::testing::write_file;

// The input of the official BLAKE3 test vectors: byte i is i % 251.
std::string vector_input(std::size_t length) {
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string blake3_hex(std::string_view data, std::size_t piece) {
  Blake3 hasher;
  for (std::size_t at = 0; at < data.size(); at += piece) hasher.update(bytes(data.substr(at, piece)));
  return hex_encode(hasher.finalize());
}

std::string one_shot_hex(const EVP_MD* md, std::string_view data) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &len, md, nullptr);
  return hex_encode(std::span(digest.data(), len));
}

TEST(HexEncode, LowerCaseHighNibbleFirst) {
  const std::uint8_t data[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex_encode(data), "000fa5ff");
  EXPECT_EQ(hex_encode({}), "");
}

TEST(Blake3, MatchesTheOfficialTestVectors) {
  struct Vector {
    std::size_t length;
    const char* hash;
  };
  const std::vector<Vector> vectors{
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
      {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
      {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
      {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
      {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
      {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
      {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
      {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
      {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
      {5121, "628bd2cb2004694adaab7bbd778a25df25c47b9d4155a55f8fbd79f2fe154cff"},
      {6144, "3e2e5b74e048f3add6d21faab3f83aa44d3b2278afb83b80b3c35164ebeca205"},
      {6145, "f1323a8631446cc50536a9f705ee5cb619424d46887f3c376c695b70e0f0507f"},
      {7168, "61da957ec2499a95d6b8023e2b0e604ec7f6b50e80a9678b89d2628e99ada77a"},
      {7169, "a003fc7a51754a9b3c7fae0367ab3d782dccf28855a03d435f8cfe74605e7817"},
      {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
      {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
      {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
      {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
      {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.length);
    auto input = vector_input(v.length);
    // The way the input is fed must never change the hash.
    for (std::size_t piece : {std::max<std::size_t>(v.length, 1), std::size_t{1}, std::size_t{63},
                              std::size_t{64}, std::size_t{1025}}) {
      EXPECT_EQ(blake3_hex(input, piece), v.hash) << "pieces of " << piece;
    }
  }
}

TEST(FileDigests, EmptyFileGivesTheStandardEmptyDigests) {
  TempDir dir;
  write_file(dir / "empty", "");
  EXPECT_EQ(sha1_file_hex(dir / "empty"), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha256_file_hex(dir / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha512_file_hex(dir / "empty"),
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
            "63b931b"
            "d47417a81a538327af927da3e");
  EXPECT_EQ(blake3_file_hex(dir / "empty"),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

TEST(FileDigests, BufferBoundariesNeverChangeADigest) {
  TempDir dir;
  for (std::size_t size : {8191u, 8192u, 8193u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE(size);
    auto data = vector_input(size);
    auto path = dir / ("f" + std::to_string(size));
    write_file(path, data);
    EXPECT_EQ(sha1_file_hex(path), one_shot_hex(EVP_sha1(), data));
    EXPECT_EQ(sha256_file_hex(path), one_shot_hex(EVP_sha256(), data));
    EXPECT_EQ(sha512_file_hex(path), one_shot_hex(EVP_sha512(), data));
    EXPECT_EQ(blake3_file_hex(path), blake3_hex(data, data.size()));
  }
}

TEST(FileDigests, UnreadableFilesAreIoErrors) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  using Digest = Result<std::string> (*)(const fs::path&);
  for (Digest digest : {&sha1_file_hex, &sha256_file_hex, &sha512_file_hex, &blake3_file_hex}) {
    auto missing = digest(dir / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ErrorKind::Io);
    EXPECT_EQ(missing.error().io.kind, IoErrorKind::NotFound);
    auto folder = digest(dir / "folder");
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().io.kind, IoErrorKind::IsADirectory);
  }
}

TEST(DetectDigestKind, ByLengthOfAHexText) {
  struct Case {
    std::string text;
    std::optional<DigestKind> expected;
  };
  const std::vector<Case> cases{
      {std::string(40, 'a'), DigestKind::Sha1},    {std::string(64, 'F'), DigestKind::Sha256},
      {std::string(128, '0'), DigestKind::Sha512}, {"", std::nullopt},
      {std::string(63, 'a'), std::nullopt},        {std::string(32, 'a'), std::nullopt},
      {std::string(39, 'a') + "g", std::nullopt},  {std::string(39, 'a') + " ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(detect_digest_kind(c.text), c.expected);
  }
}

TEST(VerifyFileHash, ComparesIgnoringCaseAndSurroundingSpace) {
  TempDir dir;
  write_file(dir / "f", "hello");
  const std::string sha1 = "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d";
  std::string upper = sha1;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(verify_file_hash(dir / "f", "  " + upper + " \n"), true);
  EXPECT_EQ(verify_file_hash(dir / "f", one_shot_hex(EVP_sha256(), "hello")), true);
  EXPECT_EQ(verify_file_hash(dir / "f", one_shot_hex(EVP_sha512(), "hello")), true);
  EXPECT_EQ(verify_file_hash(dir / "f", std::string(40, '0')), false);

  auto missing = verify_file_hash(dir / "missing", std::string(64, 'a'));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST(VerifyFileHash, UnrecognisedDigestWarnsWithoutOpeningTheFile) {
  TempDir dir;
  const fs::path missing = dir / "missing.jar";
  for (const std::string& expected : {std::string(63, 'a'), std::string(), std::string(39, 'a') + "g"}) {
    SCOPED_TRACE(expected);
    log::Capture capture;
    EXPECT_EQ(verify_file_hash(missing, expected), false);
    auto lines = capture.lines("corvane_base::utils");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Warn);
    EXPECT_EQ(lines[0].message, fmt::format("Unsupported hash format ({} chars), file not verified: {}",
                                            expected.size(), missing.string()));
  }
}

TEST(HashDirFilesSha1, ListsJarsAndDisabledJars) {
  TempDir dir;
  write_file(dir / "a.jar", "a");
  write_file(dir / "b.jar.disabled", "b");
  write_file(dir / "c.zip", "c");
  write_file(dir / "D.JAR", "d");
  write_file(dir / "\xff.jar", "not UTF-8");
  fs::create_directory(dir / "x.jar");
  auto listing = hash_dir_files_sha1(dir.path());
  std::sort(listing.begin(), listing.end());
  const std::vector<std::pair<std::string, std::string>> expected{
      {"a.jar", one_shot_hex(EVP_sha1(), "a")},
      {"b.jar.disabled", one_shot_hex(EVP_sha1(), "b")},
      {"x.jar", ""},
  };
  EXPECT_EQ(listing, expected);
  EXPECT_TRUE(hash_dir_files_sha1(dir / "missing").empty());
}

}  // namespace
}  // namespace corvane::base
