// SPDX-License-Identifier: MIT
// Ely.by accounts: the server address, the reading of its replies, and the
// session check before a launch (validate the stored token, refresh it when
// the server no longer accepts it).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/auth_support.hpp"
#include "corvane/accounts/records.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

enum class ElyByErrorKind : std::uint8_t {
  EmptyCredentials,
  NotLoggedIn,
  Server,
  SessionExpired,
  InvalidProfile,
  Network,
  Storage,
  AuthlibInjector,
};
std::string_view error_template(ElyByErrorKind kind);
using ElyByError = AuthError<ElyByErrorKind>;

template <class T>
using ElyResult = std::expected<T, ElyByError>;

// The three ways an authenticate or refresh reply reads.
struct ElyAuthenticated {
  AuthenticateResponse response;
};
struct ElyTwoFactorRequired {
  std::string message;
};
struct ElyAuthFailed {
  std::string message;
};
using ElyByAuthReply = std::variant<ElyAuthenticated, ElyTwoFactorRequired, ElyAuthFailed>;

// Status 200 reads as the session; any other status as the server's error
// (a two-factor demand when the server forbids the operation and speaks of
// "two factor"); never fails.
ElyByAuthReply parse_elyby_auth_reply(std::uint16_t status, std::string_view body);

// The one client token every Ely.by session of this installation shares.
inline constexpr std::string_view kElyClientTokenKey = "ely_by_client_token";

// The public Ely.by server, which the agent knows by its short name.
inline constexpr std::string_view kElyByAgentShortName = "ely.by";

// `ely_by_server_url` trimmed, or the configured Ely.by server when it is
// absent or blank; without trailing "/".
ElyResult<std::string> elyby_server_base_url();

// The installation's client token, made and stored on first use.
ElyResult<std::string> ely_client_token(settings::SecretsStore& secrets);
// POSTs "/auth/authenticate" with the client token and reads the reply.
ElyResult<ElyByAuthReply> ely_authenticate(std::string_view username, std::string_view password,
                                           settings::SecretsStore& secrets);
// Ends a session on the server; only a failure to reach it is an error.
ElyResult<void> ely_invalidate(std::string_view access_token, std::string_view client_token);
// Stores the account of the profile (found by UUID, else added) and its token.
ElyResult<Account> persist_ely_session(const std::string& uuid, const std::string& name,
                                       const std::string& access_token, bool make_active,
                                       settings::SecretsStore& secrets);

// The identity to launch an Ely.by account with: the stored one while the
// server validates its token, else the refreshed session, saved under the
// account of the profile the server returns (not made active).
ElyResult<instances::LaunchAccount> ensure_ely_session(const Account& account,
                                                       settings::SecretsStore& secrets);

}  // namespace corvane::accounts
