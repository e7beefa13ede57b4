// SPDX-License-Identifier: MIT
// File digests as lower-case hexadecimal text. The file functions block:
// run them inside a job on the blocking pool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::base {

enum class DigestKind : std::uint8_t { Sha1, Sha256, Sha512 };

std::string hex_encode(std::span<const std::uint8_t> bytes);

Result<std::string> sha1_file_hex(const std::filesystem::path& path);
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
Result<std::string> sha512_file_hex(const std::filesystem::path& path);
Result<std::string> blake3_file_hex(const std::filesystem::path& path);

// Several digests of one file from a single read, in the order asked, and the
// number of bytes read.
struct FileDigests {
  std::vector<std::string> hex;
  std::uint64_t size = 0;
};
Result<FileDigests> file_digests_hex(const std::filesystem::path& path, std::span<const DigestKind> kinds);

// The algorithm an expected digest names by its length (40, 64 or 128
// hexadecimal digits); none for anything else.
std::optional<DigestKind> detect_digest_kind(std::string_view text);

// True when the file's digest of the kind `expected` names equals it (ASCII
// case ignored); false when it differs or the kind is unknown (then a warning
// is logged and the file is not opened).
Result<bool> verify_file_hash(const std::filesystem::path& path, std::string_view expected);

// (file name, SHA-1) of every "*.jar" and "*.jar.disabled" entry of `dir`, in
// listing order; an entry that can't be hashed gets an empty digest. Runs as
// one blocking job; never fails.
std::vector<std::pair<std::string, std::string>> hash_dir_files_sha1(const std::filesystem::path& dir);

}  // namespace corvane::base
