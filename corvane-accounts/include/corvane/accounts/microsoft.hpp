// SPDX-License-Identifier: MIT
// Microsoft accounts: the token endpoint, the Xbox Live → XSTS → game
// services chain that turns a Microsoft access token into a game session, and
// the renewal of a stored session before a launch.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/auth_support.hpp"
#include "corvane/accounts/records.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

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
MsResult<instances::LaunchAccount> microsoft_launch_session(const Account& account,
                                                            settings::SecretsStore& secrets,
                                                            const Clock& now = unix_now_secs);

// PKCE (S256) and the state of one sign-in: 32 random bytes as unpadded
// URL-safe Base64 (43 characters), its SHA-256 in the same form, and 16
// random bytes as 32 lower-case hexadecimal digits.
MsResult<std::string> pkce_verifier();
std::string pkce_challenge(std::string_view verifier);
MsResult<std::string> random_state();

// The identity platform's authorisation address for this sign-in.
std::string build_authorize_url(std::string_view client_id, std::string_view redirect_uri,
                                std::string_view challenge, std::string_view state);

// Opens a web address in the user's browser; the error is the opener's text.
using BrowserOpener = std::function<std::expected<void, std::string>(std::string_view)>;

inline constexpr std::chrono::seconds kSignInWait{300};

// The interactive sign-in: the browser shows Microsoft's page, which sends
// it back to a loopback listener of this sign-in; the code is exchanged for
// tokens, the token chain gives the game profile, and the account becomes
// the active one with its refresh token and game session stored.
MsResult<Account> microsoft_login(const BrowserOpener& open_browser, settings::SecretsStore& secrets,
                                  std::chrono::milliseconds wait_limit = kSignInWait,
                                  const Clock& now = unix_now_secs);

// `microsoft_login_start`: the failure is the text shown to the user.
std::expected<Account, std::string> microsoft_login_start();

}  // namespace corvane::accounts
