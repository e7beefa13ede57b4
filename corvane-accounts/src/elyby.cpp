// SPDX-License-Identifier: MIT
#include "corvane/accounts/elyby.hpp"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::accounts {
namespace {

using Kind = ElyByErrorKind;

constexpr std::size_t kErrorBodyChars = 200;
constexpr std::chrono::seconds kRequestTimeout{20};

ElyByError fail(Kind kind, std::string detail = {}) { return {kind, std::move(detail)}; }

// One POST of a JSON body to the server, without retry.
ElyResult<HttpReply> post_ely_json(std::string_view path, const nlohmann::ordered_json& body) {
  auto base = elyby_server_base_url();
  if (!base) return std::unexpected(std::move(base.error()));
  base::net::HttpRequest request;
  request.method = "POST";
  request.url = *base + std::string(path);
  request.headers = {"Accept: application/json", "Content-Type: application/json"};
  request.body = body.dump();
  request.timeout = kRequestTimeout;
  auto reply = send_once(request);
  if (!reply) return std::unexpected(fail(Kind::Network, std::move(reply.error())));
  return std::move(*reply);
}

}  // namespace

std::string_view error_template(ElyByErrorKind kind) {
  switch (kind) {
    case Kind::EmptyCredentials: return "Введите логин и пароль.";
    case Kind::NotLoggedIn: return "Вы не вошли в аккаунт Ely.by.";
    case Kind::Server: return "{}";
    case Kind::SessionExpired:
      return "Сессия Ely.by истекла, и обновить её не удалось ({}). Войдите в аккаунт заново.";
    case Kind::InvalidProfile: return "Ely.by вернул некорректные данные профиля: {}";
    case Kind::Network: return "Сетевая ошибка при обращении к Ely.by: {}";
    case Kind::Storage: return "Ошибка хранилища секретов: {}";
    case Kind::AuthlibInjector: return "Не удалось подготовить authlib-injector: {}";
  }
  return "{}";
}

ElyByAuthReply parse_elyby_auth_reply(std::uint16_t status, std::string_view body) {
  if (status == 200) {
    auto session = base::codec::from_json<AuthenticateResponse>(body);
    if (!session) return ElyAuthFailed{fmt::format("Не удалось разобрать ответ Ely.by: {}", session.error())};
    return ElyAuthenticated{std::move(*session)};
  }
  auto refused = base::codec::from_json<YggdrasilErrorResponse>(body);
  if (!refused) {
    bool cut = false;
    const std::string_view shown = first_chars(body, kErrorBodyChars, &cut);
    return ElyAuthFailed{fmt::format("HTTP {}: {}{}", status, shown, cut ? "\u2026" : "")};
  }
  std::string message = refused->errorMessage.value_or(refused->error);
  if (refused->error == "ForbiddenOperationException" &&
      base::to_lower_unicode(message).find("two factor") != std::string::npos) {
    return ElyTwoFactorRequired{std::move(message)};
  }
  return ElyAuthFailed{std::move(message)};
}

ElyResult<std::string> elyby_server_base_url() {
  auto stored = load_setting("ely_by_server_url");
  if (!stored) return std::unexpected(fail(Kind::Storage, std::move(stored.error())));
  const std::string setting = stored->value_or("");
  const std::string_view configured = base::trim_unicode(setting);
  if (configured.empty()) return endpoint_base(base::endpoints::kElyByAuth);
  return std::string(without_trailing_slashes(configured));
}

ElyResult<instances::LaunchAccount> ensure_ely_session(const Account& account,
                                                       settings::SecretsStore& secrets) {
  auto access_token = load_secret(secrets, ely_access_token_key(account.id));
  if (!access_token) return std::unexpected(fail(Kind::Storage, std::move(access_token.error())));
  if (!*access_token) return std::unexpected(fail(Kind::NotLoggedIn));
  auto client_token = load_secret(secrets, kElyClientTokenKey);
  if (!client_token) return std::unexpected(fail(Kind::Storage, std::move(client_token.error())));
  if (!*client_token) return std::unexpected(fail(Kind::NotLoggedIn));

  // Only a 204 says the token is still good; anything else, a failure to get
  // there included, is a reason to refresh rather than an error.
  const nlohmann::ordered_json pair = {{"accessToken", **access_token}, {"clientToken", **client_token}};
  if (auto valid = post_ely_json("/auth/validate", pair); valid && valid->status == 204) {
    return instances::LaunchAccount{account.username, account.uuid, std::move(**access_token)};
  }

  nlohmann::ordered_json refresh = pair;
  refresh["requestUser"] = true;
  auto reply = post_ely_json("/auth/refresh", refresh);
  if (!reply) return std::unexpected(std::move(reply.error()));
  ElyByAuthReply outcome = parse_elyby_auth_reply(reply->status, reply->body);
  if (auto* demand = std::get_if<ElyTwoFactorRequired>(&outcome)) {
    return std::unexpected(fail(
        Kind::SessionExpired,
        fmt::format("требуется повторный вход с кодом двухфакторной аутентификации ({})", demand->message)));
  }
  if (auto* refused = std::get_if<ElyAuthFailed>(&outcome)) {
    return std::unexpected(fail(Kind::SessionExpired, std::move(refused->message)));
  }
  AuthenticateResponse& session = std::get<ElyAuthenticated>(outcome).response;
  auto profile = parse_profile_uuid(session);
  if (!profile) return std::unexpected(fail(Kind::InvalidProfile, std::move(profile.error())));

  // The server may hand back another profile than the row's; its session
  // belongs to that profile's own row, which a refresh never makes active.
  auto stored = persist_ely_session(profile->uuid, profile->name, session.accessToken, false, secrets);
  if (!stored) return std::unexpected(std::move(stored.error()));
  return instances::LaunchAccount{std::move(stored->username), std::move(stored->uuid),
                                  std::move(session.accessToken)};
}

ElyResult<Account> persist_ely_session(const std::string& uuid, const std::string& name,
                                       const std::string& access_token, bool make_active,
                                       settings::SecretsStore& secrets) {
  auto stored = upsert_account("ely_by", name, uuid, make_active);
  if (!stored) return std::unexpected(fail(Kind::Storage, stored.error().display()));
  if (auto saved = save_secret(secrets, ely_access_token_key(stored->id), access_token); !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }
  return std::move(*stored);
}

ElyResult<std::string> ely_client_token(settings::SecretsStore& secrets) {
  auto stored = load_secret(secrets, kElyClientTokenKey);
  if (!stored) return std::unexpected(fail(Kind::Storage, std::move(stored.error())));
  if (*stored && !(*stored)->empty()) return std::move(**stored);
  std::string token = base::random_uuid_v4();
  // No request goes out with a token that the next sign-in would not find.
  if (auto saved = save_secret(secrets, kElyClientTokenKey, token); !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }
  return token;
}

ElyResult<ElyByAuthReply> ely_authenticate(std::string_view username, std::string_view password,
                                           settings::SecretsStore& secrets) {
  auto client_token = ely_client_token(secrets);
  if (!client_token) return std::unexpected(std::move(client_token.error()));
  const nlohmann::ordered_json body = {
      {"username", username}, {"password", password}, {"clientToken", *client_token}, {"requestUser", true}};
  auto reply = post_ely_json("/auth/authenticate", body);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return parse_elyby_auth_reply(reply->status, reply->body);
}

ElyResult<void> ely_invalidate(std::string_view access_token, std::string_view client_token) {
  const nlohmann::ordered_json pair = {{"accessToken", access_token}, {"clientToken", client_token}};
  auto reply = post_ely_json("/auth/invalidate", pair);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return {};
}

}  // namespace corvane::accounts
