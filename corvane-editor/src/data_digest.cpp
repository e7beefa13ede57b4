// SPDX-License-Identifier: MIT
#include "corvane/editor/data_digest.hpp"

#include <openssl/sha.h>

#include <array>

#include "corvane/base/hash.hpp"

namespace corvane::editor {

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  ::SHA256(bytes.data(), bytes.size(), digest.data());
  return base::hex_encode(digest);
}

}  // namespace corvane::editor
