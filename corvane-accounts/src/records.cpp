// SPDX-License-Identifier: MIT
#include "corvane/accounts/records.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>

#include "corvane/accounts/auth_support.hpp"
#include "corvane/base/codec/codec.hpp"

namespace corvane::accounts {
namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The offending character of a UUID text: its position and the character.
std::string bad_character(std::string_view text, std::size_t at) {
  return fmt::format(
      "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{}` at "
      "{}",
      first_chars(text.substr(at), 1), at + 1);
}

}  // namespace

std::string serialize_account_session(const AccountCache& cache) { return base::codec::to_json(cache); }

std::expected<std::string, std::string> parse_uuid_text(std::string_view text) {
  std::string_view body = text;
  if (body.starts_with("urn:uuid:")) {
    body.remove_prefix(9);
  } else if (body.size() >= 2 && body.front() == '{' && body.back() == '}') {
    body = body.substr(1, body.size() - 2);
  }
  std::string hex;
  if (body.find('-') == std::string_view::npos) {
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (!is_hex(body[i])) return std::unexpected(bad_character(body, i));
    }
    if (body.size() != 32) {
      return std::unexpected(
          fmt::format("invalid length: expected length 32 for simple format, found {}", body.size()));
    }
    hex = body;
  } else {
    constexpr std::array<std::size_t, 5> kGroups = {8, 4, 4, 4, 12};
    std::size_t group = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '-') {
        if (group < kGroups.size() && length != kGroups[group]) {
          return std::unexpected(fmt::format("invalid group length in group {}: expected {}, found {}", group,
                                             kGroups[group], length));
        }
        ++group;
        length = 0;
      } else if (is_hex(body[i])) {
        ++length;
        hex += body[i];
      } else {
        return std::unexpected(bad_character(body, i));
      }
    }
    if (group != kGroups.size() - 1) {
      return std::unexpected(fmt::format("invalid group count: expected 5, found {}", group + 1));
    }
    if (length != kGroups.back()) {
      return std::unexpected(
          fmt::format("invalid group length in group 4: expected {}, found {}", kGroups.back(), length));
    }
  }
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20));
}

std::expected<ChosenProfile, std::string> parse_profile_uuid(const AuthenticateResponse& reply) {
  const YggdrasilProfile* profile = nullptr;
  if (reply.selectedProfile) {
    profile = &*reply.selectedProfile;
  } else if (!reply.availableProfiles.empty()) {
    profile = &reply.availableProfiles.front();
  }
  if (profile == nullptr) {
    return std::unexpected(std::string("Ely.by не вернул ни одного игрового профиля для этого аккаунта"));
  }
  auto uuid = parse_uuid_text(profile->id);
  if (!uuid)
    return std::unexpected(fmt::format("некорректный UUID профиля '{}': {}", profile->id, uuid.error()));
  return ChosenProfile{profile->name, std::move(*uuid)};
}

}  // namespace corvane::accounts
