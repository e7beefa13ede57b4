// SPDX-License-Identifier: MIT
// Microsoft accounts: the token endpoint, the Xbox Live → XSTS → game
// services chain that turns a Microsoft access token into a game session, and
// the renewal of a stored session before a launch.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/accounts.hpp"
#include "auth/auth_support.hpp"
#include "auth/records.hpp"
#include "corvane/instances/host.hpp"
#include "secrets/secrets.hpp"

namespace corvane::app::auth {

enum class MicrosoftAuthErrorKind : std::uint8_t {
  ClientIdMissing,
  NotSignedIn,
  BrowserOpen,
  ListenerFailed,
  LoginTimeout,
  SignInFailed,
  BadCallback,
  StateMismatch,
  CodeExchange,
  RefreshFailed,
  XboxLive,
  Xsts,
  MinecraftAuth,
  NoGameLicense,
  ProfileFetch,
  Network,
  BadResponse,
  Storage,
};
std::string_view error_template(MicrosoftAuthErrorKind kind);
using MicrosoftAuthError = AuthError<MicrosoftAuthErrorKind>;

template <class T>
using MsResult = std::expected<T, MicrosoftAuthError>;

// The current time in whole seconds since the Unix epoch.
std::int64_t unix_now_secs();
using Clock = std::function<std::int64_t()>;

// The detail of a refused token request: the first line of the reply's
// `error_description` (else its `error`) and the status as "{} (HTTP {})",
// else "HTTP {}".
std::string msa_error_text(std::string_view body, std::uint16_t status);

// One request to the token endpoint with the form fields in the order given;
// a refusal is CodeExchange carrying `msa_error_text`.
MsResult<MsaTokenResponse> request_microsoft_token(
    const std::vector<std::pair<std::string, std::string>>& form);

// A game session: the profile's name, its hyphenated lower-case UUID, the
// game-services access token and its lifetime in seconds.
struct MicrosoftSession {
  std::string username;
  std::string uuid;
  std::string access_token;
  std::int64_t expires_in = 0;
  bool operator==(const MicrosoftSession&) const = default;
};

// Xbox Live user authentication, XSTS authorisation, the game services' login
// with the Xbox identity and the profile lookup, each sent once.
MsResult<MicrosoftSession> minecraft_session_from_msa_token(std::string_view msa_access_token);

// The message for an XSTS refusal code.
std::string xerr_message(std::uint64_t code);

// The identity of the active Microsoft account: its cached session while it
// has more than a minute left, else a renewed one (refresh-token grant, then
// the chain), stored back before it is returned.
MsResult<instances::LaunchAccount> microsoft_launch_session(const Account& account, SecretsStore& secrets,
                                                            const Clock& now = unix_now_secs);

}  // namespace corvane::app::auth
