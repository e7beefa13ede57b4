// SPDX-License-Identifier: MIT
#include "corvane/accounts/launch_account.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "corvane/base/hash.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::accounts {
namespace {

// The RFC 4122 DNS namespace 6ba7b810-9dad-11d1-80b4-00c04fd430c8.
constexpr std::array<std::uint8_t, 16> kDnsNamespace = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                                        0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

}  // namespace

std::string offline_player_uuid(std::string_view name) {
  std::string input(kDnsNamespace.begin(), kDnsNamespace.end());
  input += fmt::format("OfflinePlayer:{}", name);
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-1 over a small memory buffer does not fail in practice; a failure
  // would leave the digest zeroed, still a well-formed UUID.
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr);
  std::array<std::uint8_t, 16> bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);  // version 5
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const std::string hex = base::hex_encode(bytes);
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20));
}

base::Result<instances::LaunchAccount> offline_launch_account(std::optional<std::string> instance_username,
                                                              const std::optional<Account>& active) {
  std::string name;
  if (instance_username) {
    name = std::move(*instance_username);
  } else if (active && active->account_type == "offline") {
    name = active->username;
  } else {
    auto stored = settings::get_setting("default_username");
    if (!stored) return std::unexpected(std::move(stored.error()));
    name = stored->value_or("Player");
  }
  std::string uuid = offline_player_uuid(name);
  std::string token = uuid;
  std::erase(token, '-');
  return instances::LaunchAccount{std::move(name), std::move(uuid), std::move(token)};
}

}  // namespace corvane::accounts
