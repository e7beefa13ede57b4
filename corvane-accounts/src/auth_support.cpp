// SPDX-License-Identifier: MIT
#include "corvane/accounts/auth_support.hpp"

#include <openssl/evp.h>

#include <cctype>

#include "corvane/settings/store.hpp"

namespace corvane::accounts {

std::expected<std::optional<std::string>, std::string> load_secret(settings::SecretsStore& store,
                                                                   std::string_view key) {
  return run_store_job([&]() -> std::expected<std::optional<std::string>, std::string> {
    auto value = store.read_secret(key);
    if (value) return std::optional<std::string>(std::move(*value));
    if (value.error().kind == settings::SecretErrorKind::NotFound) return std::optional<std::string>();
    return std::unexpected(value.error().display());
  });
}

std::expected<void, std::string> save_secret(settings::SecretsStore& store, std::string_view key,
                                             std::string_view value) {
  return run_store_job([&]() -> std::expected<void, std::string> {
    auto written = store.write_secret(key, value);
    if (!written) return std::unexpected(written.error().display());
    return {};
  });
}

std::expected<std::optional<std::string>, std::string> load_setting(std::string_view key) {
  return run_store_job([&]() -> std::expected<std::optional<std::string>, std::string> {
    auto value = settings::get_setting(key);
    if (!value) return std::unexpected(value.error().display());
    return std::move(*value);
  });
}

std::expected<HttpReply, std::string> send_once(const base::net::HttpRequest& request) {
  auto response = base::net::shared_http_client().send(request);
  if (!response) return std::unexpected(std::move(response.error().message));
  auto body = response->read_text();
  if (!body) return std::unexpected(std::move(body.error().message));
  return HttpReply{response->status(), std::move(*body)};
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

std::string endpoint_base(std::string_view key) {
  return std::string(without_trailing_slashes(settings::endpoint_address(key)));
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  // Hashing a memory buffer only fails when the library can't allocate its
  // context; the digest then stays zero, which no published digest matches.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

std::array<std::uint8_t, 32> sha256(std::string_view text) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string_view first_chars(std::string_view text, std::size_t count, bool* cut) {
  std::size_t at = 0;
  for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) {
    ++at;
    // Continuation bytes belong to the character just taken.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  if (cut != nullptr) *cut = at < text.size();
  return text.substr(0, at);
}

}  // namespace corvane::accounts
