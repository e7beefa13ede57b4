// SPDX-License-Identifier: MIT
#include "corvane/accounts/commands.hpp"

#include <fmt/format.h>

#include <array>

#include "corvane/accounts/elyby.hpp"
#include "corvane/accounts/launch_account.hpp"
#include "corvane/accounts/microsoft.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::accounts {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;

constexpr std::array kRows = {
    row<&add_offline_account, Param<"username", string>>("add_offline_account", Mode::Task),
    row<&elyby_login_command, Param<"username", string>, Param<"password", string>,
        Param<"totpCode", optional<string>>>("elyby_login", Mode::Task),
    row<&fetch_all_accounts>("list_accounts", Mode::Task),
    row<&microsoft_login_start>("microsoft_login_start", Mode::Task),
    row<&remove_account_command, Param<"accountId", string>>("remove_account", Mode::Task),
    row<&activate_account, Param<"accountId", string>>("set_active_account", Mode::Task),
};

constexpr std::string_view kElyByLogTarget = "corvane_lib::auth::elyby";

// Signs the Ely.by session of an account out on the server when both its
// tokens are stored; whatever goes wrong is only logged.
void end_ely_session(const Account& account, settings::SecretsStore& secrets) {
  auto access_token = load_secret(secrets, ely_access_token_key(account.id));
  if (!access_token || !*access_token) return;
  auto client_token = load_secret(secrets, kElyClientTokenKey);
  if (!client_token || !*client_token) return;
  if (auto ended = ely_invalidate(**access_token, **client_token); !ended) {
    base::log::warn(kElyByLogTarget,
                    "[ElyBy] Failed to invalidate token server-side (clearing local session anyway): {}",
                    ended.error().display());
  }
}

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

base::Result<Account> add_offline_account(std::string username) {
  const std::string name(base::trim_unicode(username));
  if (name.empty()) {
    return std::unexpected(base::LauncherError::invalid_config("Имя игрока не может быть пустым"));
  }
  return upsert_account("offline", name, offline_player_uuid(name), true);
}

std::expected<ElyByLoginResult, std::string> elyby_login(std::string username, std::string password,
                                                         std::optional<std::string> totp_code,
                                                         settings::SecretsStore& secrets) {
  const std::string name(base::trim_unicode(username));
  if (name.empty() || password.empty())
    return std::unexpected(ElyByError{ElyByErrorKind::EmptyCredentials, {}}.display());
  const std::string code(base::trim_unicode(totp_code.value_or("")));
  const std::string sent_password = code.empty() ? password : fmt::format("{}:{}", password, code);

  auto reply = ely_authenticate(name, sent_password, secrets);
  if (!reply) return std::unexpected(reply.error().display());
  if (std::holds_alternative<ElyTwoFactorRequired>(*reply)) return ElyByNeedsTwoFactor{};
  if (auto* refused = std::get_if<ElyAuthFailed>(&*reply)) {
    return std::unexpected(ElyByError{ElyByErrorKind::Server, std::move(refused->message)}.display());
  }
  const AuthenticateResponse& session = std::get<ElyAuthenticated>(*reply).response;
  auto profile = parse_profile_uuid(session);
  if (!profile) return std::unexpected(ElyByError{ElyByErrorKind::InvalidProfile, profile.error()}.display());
  auto stored = persist_ely_session(profile->uuid, profile->name, session.accessToken, true, secrets);
  if (!stored) return std::unexpected(stored.error().display());
  return ElyBySignedIn{std::move(*stored)};
}

base::Status remove_account(std::string account_id, settings::SecretsStore& secrets) {
  auto account = fetch_account_by_id(account_id);
  if (!account) return std::unexpected(std::move(account.error()));
  if (!*account) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("Аккаунт не найден: {}", base::capped_echo(account_id))));
  }
  if ((*account)->account_type == "ely_by") end_ely_session(**account, secrets);
  return delete_account(**account, secrets);
}

std::expected<ElyByLoginResult, std::string> elyby_login_command(std::string username, std::string password,
                                                                 std::optional<std::string> totp_code) {
  return elyby_login(std::move(username), std::move(password), std::move(totp_code),
                     settings::secrets_store());
}

base::Status remove_account_command(std::string account_id) {
  return remove_account(std::move(account_id), settings::secrets_store());
}

}  // namespace corvane::accounts
