// SPDX-License-Identifier: MIT
// What the Microsoft and Ely.by clients share: their error shape, the store
// calls they make as single jobs on the blocking pool, and one-attempt
// requests whose whole reply body they read as text.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "corvane/base/error.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

// A failure kind of a sign-in module and the text it carries. `display` fills
// the kind's user text (from `error_template`, found next to the kind) with it.
template <class Kind>
struct AuthError {
  Kind kind;
  std::string detail;

  std::string display() const { return fmt::format(fmt::runtime(error_template(kind)), detail); }
  // How the failure travels on the launch path.
  base::LauncherError to_launcher_error() const { return base::LauncherError::api_error(display()); }
  bool operator==(const AuthError&) const = default;
};

// Runs `job` (returning std::expected<T, std::string>) as one job on the
// blocking pool; a job that can't finish gives the join failure's text.
template <class F>
auto run_store_job(F&& job) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  struct Box {
    R value;
  };
  auto boxed = base::rt::run_blocking([&job] { return Box{job()}; });
  if (!boxed) return R(std::unexpected(boxed.error().text));
  return std::move(boxed->value);
}

// The secret under `key`, none when it is not stored; the error is the store's text.
std::expected<std::optional<std::string>, std::string> load_secret(settings::SecretsStore& store,
                                                                   std::string_view key);
std::expected<void, std::string> save_secret(settings::SecretsStore& store, std::string_view key,
                                             std::string_view value);
// A single-key setting, none when it has no row; the error is the store's text.
std::expected<std::optional<std::string>, std::string> load_setting(std::string_view key);

struct HttpReply {
  std::uint16_t status = 0;
  std::string body;
};
// Sends the request once on the shared client and reads the whole body as
// text; the error is the client's text.
std::expected<HttpReply, std::string> send_once(const base::net::HttpRequest& request);

// The text without any trailing "/".
std::string_view without_trailing_slashes(std::string_view text);
// The configured address of an external service, without trailing "/".
std::string endpoint_base(std::string_view key);

// The SHA-256 digest of the bytes.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 32> sha256(std::string_view text);

// The first `count` characters (code points) of UTF-8 text; `cut` tells
// whether anything was left off.
std::string_view first_chars(std::string_view text, std::size_t count, bool* cut = nullptr);

}  // namespace corvane::accounts
