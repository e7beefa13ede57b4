// SPDX-License-Identifier: MIT
// The primitives of the secrets store: Base64, AES-256-GCM, Argon2id and
// secure random bytes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::crypto {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// Standard alphabet with padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Accepts only canonical padded text.
std::optional<Bytes> base64_decode(std::string_view text);

// Cryptographically secure random bytes.
std::expected<Bytes, std::string> random_bytes(std::size_t count);

// nonce || ciphertext || tag; no associated data.
std::expected<Bytes, std::string> aes256gcm_seal(const Key& key, std::span<const std::uint8_t> nonce,
                                                 std::span<const std::uint8_t> plaintext);
// None when the tag does not verify.
std::optional<Bytes> aes256gcm_open(const Key& key, std::span<const std::uint8_t> sealed);

// Argon2id v0x13, 64 MiB, 3 passes, parallelism 4, 32-byte output.
std::expected<Key, std::string> argon2id(std::string_view password, std::span<const std::uint8_t> salt);

}  // namespace corvane::platform::crypto
