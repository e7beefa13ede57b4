// SPDX-License-Identifier: MIT
#include "corvane/server/profiles.hpp"

#include <fmt/format.h>
#include <locale.h>
#include <openssl/evp.h>
#include <wctype.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/status.hpp"
#include "corvane/server/properties.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPlayerNameChars = 16;
constexpr std::string_view kProfilePath = "/users/profiles/minecraft/";
constexpr std::string_view kUrnPrefix = "urn:uuid:";

GameServerError network_error(std::string text) {
  return GameServerError::make(GameServerErrorKind::Network, std::move(text));
}

// The code points of well-formed UTF-8 text; none for ill-formed text.
std::optional<std::u32string> code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && lead < 0xC2) return std::nullopt;
    if (i + length > text.size()) return std::nullopt;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Letters and numerals of every script, by the tables of C.UTF-8.
bool is_letter_or_digit(char32_t cp) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  return utf8 != static_cast<locale_t>(nullptr) && ::iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

std::string uuid_text(std::span<const std::uint8_t, 16> bytes) {
  const std::string hex = base::hex_encode(bytes);
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20));
}

// The name as one path segment: a name of dots alone would otherwise be read
// as a step up or a step in place by the service's URL handling.
std::string path_segment(std::string_view name) {
  std::string out = base::percent_encode(name);
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) {
    std::string dots;
    for (std::size_t i = 0; i < out.size(); ++i) dots += "%2E";
    return dots;
  }
  return out;
}

// Online unless server.properties sets "online-mode" to anything but "true";
// a file that can't be read counts as online, as a missing one does.
bool server_online_mode(const fs::path& folder) {
  std::ifstream in(folder / "server.properties", std::ios::binary);
  if (!in) return true;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return true;
  const auto properties = parse_properties(text.str());
  const auto it = properties.find("online-mode");
  return it == properties.end() || it->second == "true";
}

}  // namespace

std::expected<void, GameServerError> validate_player_name(std::string_view name) {
  const auto chars = code_points(name);
  const bool valid =
      chars && !chars->empty() && chars->size() <= kMaxPlayerNameChars &&
      std::ranges::all_of(*chars, [](char32_t cp) { return cp == '_' || is_letter_or_digit(cp); });
  if (!valid) {
    return std::unexpected(
        GameServerError::make(GameServerErrorKind::RconConnectionFailed,
                              "Invalid player name: must be 1-16 letters/digits/underscore"));
  }
  return {};
}

std::string offline_player_uuid(std::string_view name) {
  const std::string input = fmt::format("OfflinePlayer:{}", name);
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // MD5 over a small memory buffer does not fail in practice; a failure would
  // leave the digest zeroed, still a well-formed UUID.
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr);
  std::array<std::uint8_t, 16> bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x30);  // version 3
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid_text(bytes);
}

std::expected<std::string, std::string> parse_uuid(std::string_view text) {
  std::string_view body = text;
  if (body.size() == 45 && body.starts_with(kUrnPrefix)) {
    body.remove_prefix(kUrnPrefix.size());
  } else if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
    body = body.substr(1, 36);
  } else if (body.size() != 32 && body.size() != 36) {
    return std::unexpected(fmt::format(
        "invalid length: expected 32 digits, or 36 characters hyphenated, found {} characters", text.size()));
  }
  std::string digits;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool hyphen_place = body.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23);
    if (hyphen_place) {
      if (c != '-')
        return std::unexpected(fmt::format("invalid group: expected `-` at {}, found `{}`", i, c));
      continue;
    }
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex)
      return std::unexpected(fmt::format("invalid character: expected [0-9a-fA-F], found `{}` at {}", c, i));
    digits.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return fmt::format("{}-{}-{}-{}-{}", digits.substr(0, 8), digits.substr(8, 4), digits.substr(12, 4),
                     digits.substr(16, 4), digits.substr(20));
}

std::expected<std::optional<std::string>, GameServerError> fetch_mojang_profile(std::string_view name) {
  std::string base = settings::endpoint_address(base::endpoints::kPlayerLookup);
  while (base.ends_with('/')) base.pop_back();
  base::net::HttpRequest request;
  request.url = fmt::format("{}{}{}", base, kProfilePath, path_segment(name));
  request.timeout = kProfileLookupTimeLimit;
  auto response = base::net::shared_http_client().send(request);
  if (!response) return std::unexpected(network_error(response.error().message));
  const std::uint16_t status = response->status();
  if (status == 204 || status == 404) return std::nullopt;
  if (!response->is_success()) {
    std::string shown = download::status_with_reason(status);
    if (shown == std::to_string(status)) shown += " <unknown status code>";
    return std::unexpected(network_error(fmt::format("Mojang API returned {}", shown)));
  }
  auto body = response->read_text();
  if (!body) return std::unexpected(network_error(body.error().message));
  auto profile = base::codec::from_json<MojangProfile>(*body);
  if (!profile) return std::unexpected(network_error("error decoding response body: " + profile.error()));
  auto id = parse_uuid(profile->id);
  if (!id) return std::unexpected(network_error(fmt::format("Mojang API returned a bad id: {}", id.error())));
  return std::move(*id);
}

std::expected<std::string, std::string> resolve_player_uuid(const fs::path& folder, std::string_view name) {
  if (auto valid = validate_player_name(name); !valid)
    return std::unexpected(format_game_server_error(valid.error()));
  if (!server_online_mode(folder)) return offline_player_uuid(name);
  auto profile = fetch_mojang_profile(name);
  if (!profile) return std::unexpected(format_game_server_error(profile.error()));
  if (!*profile) return std::unexpected(fmt::format("Player '{}' not found", name));
  return std::move(**profile);
}

std::expected<std::optional<std::string>, std::string> lookup_player_uuid(std::string username) {
  auto profile = fetch_mojang_profile(username);
  if (!profile) return std::unexpected(format_game_server_error(profile.error()));
  return std::move(*profile);
}

}  // namespace corvane::server
