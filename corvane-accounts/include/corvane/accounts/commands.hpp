// SPDX-License-Identifier: MIT
// The interface commands of the player accounts, and the bodies of those that
// add an offline player or talk to a sign-in service.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "corvane/accounts/accounts.hpp"
#include "corvane/base/codec/describe.hpp"
#include "corvane/base/command/row.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/secrets.hpp"

namespace corvane::accounts {

std::span<const base::command::CommandRow> command_rows();

// Adds the offline player of the name (trimmed of white space), or finds the
// one it already has, and makes it the active account. A blank name is refused.
base::Result<Account> add_offline_account(std::string username);

// The answer of `elyby_login`, tagged by "status".
struct ElyBySignedIn {
  Account account;
};
CORVANE_RECORD(ElyBySignedIn, "Success", field(&ElyBySignedIn::account, "account"))
struct ElyByNeedsTwoFactor {};
CORVANE_RECORD(ElyByNeedsTwoFactor, "NeedsTwoFactor")
struct ElyByLoginResult : std::variant<ElyBySignedIn, ElyByNeedsTwoFactor> {
  using variant::variant;
};
CORVANE_VARIANT(ElyByLoginResult, "ElyByLoginResult", internal("status"), alt("success", "Success"),
                alt("needs_two_factor", "NeedsTwoFactor"))

// Signs in with the Ely.by server (the password followed by ":" and the code
// when a two-factor code is given) and makes the account the active one. The
// failure is the text shown to the user.
std::expected<ElyByLoginResult, std::string> elyby_login(std::string username, std::string password,
                                                         std::optional<std::string> totp_code,
                                                         settings::SecretsStore& secrets);

// Removes an account; an Ely.by session is ended on the server first, and a
// server that can't be reached never stops the removal.
base::Status remove_account(std::string account_id, settings::SecretsStore& secrets);

// The command bodies, on the process-wide secrets store.
std::expected<ElyByLoginResult, std::string> elyby_login_command(std::string username, std::string password,
                                                                 std::optional<std::string> totp_code);
base::Status remove_account_command(std::string account_id);

}  // namespace corvane::accounts
