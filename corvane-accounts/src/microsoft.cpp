// SPDX-License-Identifier: MIT
#include "corvane/accounts/microsoft.hpp"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/platform/crypto.hpp"
#include "corvane/platform/opener.hpp"
#include "oauth_listener.hpp"

namespace corvane::accounts {
namespace {

namespace log = base::log;
namespace endpoints = base::endpoints;
using Kind = MicrosoftAuthErrorKind;

constexpr std::string_view kLogTarget = "corvane_lib::auth::microsoft";
// Identifiers the Xbox services expect whatever address they are reached at.
constexpr std::string_view kXboxRelyingParty = "http://auth.xboxlive.com";
constexpr std::string_view kGameServicesRelyingParty = "rp://api.minecraftservices.com/";
constexpr std::string_view kXboxSite = "xbox.com";
constexpr std::size_t kStatusExcerptChars = 300;
constexpr std::string_view kScope = "XboxLive.signin offline_access";

MicrosoftAuthError fail(Kind kind, std::string detail = {}) { return {kind, std::move(detail)}; }

std::string status_detail(const HttpReply& reply) {
  return fmt::format("HTTP {}: {}", reply.status, first_chars(reply.body, kStatusExcerptChars));
}

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// application/x-www-form-urlencoded: everything but the unreserved characters
// is escaped, so tokens with "+", "/" or "=" arrive intact.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += fmt::format("{}={}", base::percent_encode(name), base::percent_encode(value));
  }
  return out;
}

// The host name of an address ("https://host:port/path" gives "host").
std::string_view host_of(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.substr(0, url.find_first_of(":/"));
}

base::net::HttpRequest json_post(std::string url, const nlohmann::ordered_json& body, bool accept_json) {
  base::net::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {"Content-Type: application/json"};
  if (accept_json) request.headers.emplace_back("Accept: application/json");
  request.body = body.dump();
  return request;
}

// The user hash of the first claim, if any.
std::optional<std::string> first_user_hash(const XTokenResponse& reply) {
  if (reply.display_claims.xui.empty()) return std::nullopt;
  return reply.display_claims.xui.front().uhs;
}

struct XboxToken {
  std::string token;
  std::string user_hash;
};

MsResult<std::string> xbox_live_token(std::string_view msa_access_token) {
  const std::string base = endpoint_base(endpoints::kXboxUserAuth);
  nlohmann::ordered_json body = {{"Properties",
                                  {{"AuthMethod", "RPS"},
                                   {"SiteName", std::string(host_of(base))},
                                   {"RpsTicket", fmt::format("d={}", msa_access_token)}}},
                                 {"RelyingParty", kXboxRelyingParty},
                                 {"TokenType", "JWT"}};
  auto reply = send_once(json_post(base + "/user/authenticate", body, true));
  if (!reply) return std::unexpected(fail(Kind::Network, std::move(reply.error())));
  if (!is_success(reply->status)) return std::unexpected(fail(Kind::XboxLive, status_detail(*reply)));
  auto decoded = base::codec::from_json<XTokenResponse>(reply->body);
  if (!decoded)
    return std::unexpected(fail(Kind::BadResponse, fmt::format("Xbox Live: {}", decoded.error())));
  if (!first_user_hash(*decoded)) {
    return std::unexpected(fail(Kind::XboxLive, "В ответе Xbox Live отсутствует user hash"));
  }
  return std::move(decoded->token);
}

MsResult<XboxToken> xsts_token(const std::string& xbox_token) {
  nlohmann::ordered_json body = {
      {"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", nlohmann::ordered_json::array({xbox_token})}}},
      {"RelyingParty", kGameServicesRelyingParty},
      {"TokenType", "JWT"}};
  auto reply = send_once(json_post(endpoint_base(endpoints::kXsts) + "/xsts/authorize", body, true));
  if (!reply) return std::unexpected(fail(Kind::Network, std::move(reply.error())));
  if (reply->status == 401) {
    auto refused = base::codec::from_json<XstsErrorBody>(reply->body);
    if (refused && refused->xerr) return std::unexpected(fail(Kind::Xsts, xerr_message(*refused->xerr)));
    return std::unexpected(fail(Kind::Xsts, "Аутентификация Xbox Live не удалась (HTTP 401)"));
  }
  if (!is_success(reply->status)) return std::unexpected(fail(Kind::Xsts, status_detail(*reply)));
  auto decoded = base::codec::from_json<XTokenResponse>(reply->body);
  if (!decoded) return std::unexpected(fail(Kind::BadResponse, fmt::format("XSTS: {}", decoded.error())));
  auto user_hash = first_user_hash(*decoded);
  if (!user_hash) return std::unexpected(fail(Kind::Xsts, "В ответе XSTS отсутствует user hash"));
  return XboxToken{std::move(decoded->token), std::move(*user_hash)};
}

MsResult<McAuthResponse> game_services_login(const XboxToken& xsts) {
  const nlohmann::ordered_json body = {
      {"identityToken", fmt::format("XBL3.0 x={};{}", xsts.user_hash, xsts.token)}};
  auto reply = send_once(
      json_post(endpoint_base(endpoints::kGameServices) + "/authentication/login_with_xbox", body, false));
  if (!reply) return std::unexpected(fail(Kind::Network, std::move(reply.error())));
  if (!is_success(reply->status)) return std::unexpected(fail(Kind::MinecraftAuth, status_detail(*reply)));
  auto decoded = base::codec::from_json<McAuthResponse>(reply->body);
  if (!decoded) {
    return std::unexpected(fail(Kind::BadResponse, fmt::format("Minecraft auth: {}", decoded.error())));
  }
  return std::move(*decoded);
}

MsResult<McProfileResponse> game_profile(std::string_view access_token) {
  base::net::HttpRequest request;
  request.url = endpoint_base(endpoints::kGameProfile) + "/minecraft/profile";
  request.headers = {fmt::format("Authorization: Bearer {}", access_token)};
  auto response = base::net::shared_http_client().send(request);
  if (!response) return std::unexpected(fail(Kind::Network, std::move(response.error().message)));
  // No licence is told by the status alone; whatever body comes with it is not read.
  if (response->status() == 404) return std::unexpected(fail(Kind::NoGameLicense));
  auto body = response->read_text();
  if (!body) return std::unexpected(fail(Kind::Network, std::move(body.error().message)));
  const HttpReply reply{response->status(), std::move(*body)};
  if (!is_success(reply.status)) return std::unexpected(fail(Kind::ProfileFetch, status_detail(reply)));
  auto decoded = base::codec::from_json<McProfileResponse>(reply.body);
  if (!decoded) {
    return std::unexpected(fail(Kind::BadResponse, fmt::format("Minecraft profile: {}", decoded.error())));
  }
  return std::move(*decoded);
}

}  // namespace

std::string_view error_template(MicrosoftAuthErrorKind kind) {
  switch (kind) {
    case Kind::ClientIdMissing:
      return "Client ID для входа через Microsoft не настроен. Укажите его в настройках аккаунта.";
    case Kind::NotSignedIn: return "Вы не вошли в аккаунт Microsoft.";
    case Kind::BrowserOpen: return "Не удалось открыть браузер для входа: {}";
    case Kind::ListenerFailed: return "Не удалось запустить локальный сервер для авторизации: {}";
    case Kind::LoginTimeout: return "Время ожидания входа истекло. Попробуйте войти снова.";
    case Kind::SignInFailed: return "Вход через Microsoft не выполнен: {}";
    case Kind::BadCallback: return "Некорректный ответ страницы авторизации: {}";
    case Kind::StateMismatch:
      return "Проверка безопасности входа не пройдена (несовпадение state). Попробуйте войти снова.";
    case Kind::CodeExchange: return "Не удалось обменять код авторизации на токен: {}";
    case Kind::RefreshFailed: return "Не удалось обновить сессию Microsoft, возможно доступ был отозван: {}";
    case Kind::XboxLive: return "Ошибка авторизации Xbox Live: {}";
    case Kind::Xsts: return "{}";
    case Kind::MinecraftAuth: return "Ошибка авторизации Minecraft: {}";
    case Kind::NoGameLicense: return "Этот аккаунт Microsoft не владеет Minecraft: Java Edition.";
    case Kind::ProfileFetch: return "Не удалось получить профиль Minecraft: {}";
    case Kind::Network: return "Сетевая ошибка: {}";
    case Kind::BadResponse: return "Ошибка обработки ответа сервера: {}";
    case Kind::Storage: return "Ошибка хранилища секретов: {}";
  }
  return "{}";
}

std::int64_t unix_now_secs() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string msa_error_text(std::string_view body, std::uint16_t status) {
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  std::string text;
  if (parsed.is_object() && parsed.contains("error_description") && parsed["error_description"].is_string()) {
    std::string_view description = parsed["error_description"].get_ref<const std::string&>();
    description = description.substr(0, description.find('\n'));
    if (description.ends_with('\r')) description.remove_suffix(1);
    text = description;
  } else if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string()) {
    text = parsed["error"].get<std::string>();
  } else {
    return fmt::format("HTTP {}", status);
  }
  return fmt::format("{} (HTTP {})", text, status);
}

MsResult<MsaTokenResponse> request_microsoft_token(
    const std::vector<std::pair<std::string, std::string>>& form) {
  base::net::HttpRequest request;
  request.method = "POST";
  request.url = endpoint_base(endpoints::kMsLogin) + "/consumers/oauth2/v2.0/token";
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = form_encode(form);
  auto reply = send_once(request);
  if (!reply) return std::unexpected(fail(Kind::Network, std::move(reply.error())));
  if (!is_success(reply->status)) {
    return std::unexpected(fail(Kind::CodeExchange, msa_error_text(reply->body, reply->status)));
  }
  auto decoded = base::codec::from_json<MsaTokenResponse>(reply->body);
  if (!decoded)
    return std::unexpected(fail(Kind::BadResponse, fmt::format("token response: {}", decoded.error())));
  return std::move(*decoded);
}

std::string xerr_message(std::uint64_t code) {
  switch (code) {
    case 2148916233:
      return fmt::format(
          "Эта учётная запись Microsoft не имеет профиля Xbox. Создайте его на {} и попробуйте снова.",
          kXboxSite);
    case 2148916235: return "Xbox Live недоступен в вашей стране или регионе.";
    case 2148916238:
      return "Это детская учётная запись. Требуется подтверждение взрослым (семейная группа Microsoft), "
             "чтобы "
             "войти.";
    default: return fmt::format("Ошибка авторизации Xbox Live (код {})", code);
  }
}

MsResult<MicrosoftSession> minecraft_session_from_msa_token(std::string_view msa_access_token) {
  auto xbox = xbox_live_token(msa_access_token);
  if (!xbox) return std::unexpected(std::move(xbox.error()));
  auto xsts = xsts_token(*xbox);
  if (!xsts) return std::unexpected(std::move(xsts.error()));
  auto login = game_services_login(*xsts);
  if (!login) return std::unexpected(std::move(login.error()));
  auto profile = game_profile(login->access_token);
  if (!profile) return std::unexpected(std::move(profile.error()));
  auto uuid = parse_uuid_text(profile->id);
  if (!uuid) {
    return std::unexpected(fail(
        Kind::BadResponse, fmt::format("Некорректный UUID профиля '{}': {}", profile->id, uuid.error())));
  }
  return MicrosoftSession{std::move(profile->name), std::move(*uuid), std::move(login->access_token),
                          login->expires_in};
}

MsResult<instances::LaunchAccount> microsoft_launch_session(const Account& account,
                                                            settings::SecretsStore& secrets,
                                                            const Clock& now) {
  const std::string cache_key = microsoft_account_cache_key(account.id);
  const std::string refresh_key = microsoft_refresh_token_key(account.id);

  auto stored_cache = load_secret(secrets, cache_key);
  if (!stored_cache) return std::unexpected(fail(Kind::Storage, std::move(stored_cache.error())));
  if (!*stored_cache) return std::unexpected(fail(Kind::NotSignedIn));
  auto cache = base::codec::from_json<AccountCache>(**stored_cache);
  if (!cache)
    return std::unexpected(fail(Kind::BadResponse, fmt::format("account cache: {}", cache.error())));
  // A token with a minute or less left could expire while the game starts.
  if (cache->expires_at > now() + 60) {
    return instances::LaunchAccount{std::move(cache->username), std::move(cache->uuid),
                                    std::move(cache->access_token)};
  }

  auto client_id_setting = load_setting("microsoft_client_id");
  if (!client_id_setting) return std::unexpected(fail(Kind::Storage, std::move(client_id_setting.error())));
  const std::string client_id(base::trim_unicode(client_id_setting->value_or("")));
  if (client_id.empty()) return std::unexpected(fail(Kind::ClientIdMissing));

  auto refresh_token = load_secret(secrets, refresh_key);
  if (!refresh_token) return std::unexpected(fail(Kind::Storage, std::move(refresh_token.error())));
  if (!*refresh_token) return std::unexpected(fail(Kind::NotSignedIn));

  auto renewed = request_microsoft_token(
      {{"client_id", client_id}, {"grant_type", "refresh_token"}, {"refresh_token", **refresh_token}});
  if (!renewed) {
    if (renewed.error().kind == Kind::CodeExchange) renewed.error().kind = Kind::RefreshFailed;
    return std::unexpected(std::move(renewed.error()));
  }
  if (!renewed->refresh_token) {
    return std::unexpected(fail(Kind::RefreshFailed, "сервер не вернул новый refresh_token"));
  }

  auto session = minecraft_session_from_msa_token(renewed->access_token);
  if (!session) return std::unexpected(std::move(session.error()));

  // The new refresh token replaces the old one only once it has proven
  // itself by producing a game session.
  if (auto saved = save_secret(secrets, refresh_key, *renewed->refresh_token); !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }
  const AccountCache fresh{session->username, session->uuid, session->access_token,
                           now() + session->expires_in};
  if (auto saved = save_secret(secrets, cache_key, serialize_account_session(fresh)); !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }

  if (session->username != account.username || session->uuid != account.uuid) {
    if (auto updated = update_account_profile(account.id, session->username, session->uuid); !updated) {
      log::warn(kLogTarget, "[microsoft] Не удалось обновить профиль аккаунта: {}", updated.error());
    }
  }
  return instances::LaunchAccount{std::move(session->username), std::move(session->uuid),
                                  std::move(session->access_token)};
}

namespace {

std::string base64_url(std::span<const std::uint8_t> bytes) {
  std::string text = platform::crypto::base64_encode(bytes);
  std::erase(text, '=');
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

MsResult<std::vector<std::uint8_t>> secure_random(std::size_t count) {
  auto bytes = platform::crypto::random_bytes(count);
  if (!bytes) return std::unexpected(fail(Kind::SignInFailed, std::move(bytes.error())));
  return std::move(*bytes);
}

// The callback judged in order: an error the platform reports, then the
// state, then the code.
MsResult<std::string> authorization_code(const OAuthCallback& callback, std::string_view state) {
  if (callback.error) {
    std::string detail;
    if (*callback.error == "access_denied") {
      detail = "вход отменён пользователем";
    } else if (callback.error_description && !callback.error_description->empty()) {
      detail = fmt::format("{} ({})", *callback.error_description, *callback.error);
    } else {
      detail = *callback.error;
    }
    return std::unexpected(fail(Kind::SignInFailed, std::move(detail)));
  }
  if (!callback.state) return std::unexpected(fail(Kind::BadCallback, "отсутствует параметр state"));
  if (*callback.state != state) return std::unexpected(fail(Kind::StateMismatch));
  if (!callback.code) return std::unexpected(fail(Kind::BadCallback, "отсутствует код авторизации"));
  return *callback.code;
}

}  // namespace

MsResult<std::string> pkce_verifier() {
  auto bytes = secure_random(32);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return base64_url(*bytes);
}

std::string pkce_challenge(std::string_view verifier) { return base64_url(sha256(verifier)); }

MsResult<std::string> random_state() {
  auto bytes = secure_random(16);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return base::hex_encode(*bytes);
}

std::string build_authorize_url(std::string_view client_id, std::string_view redirect_uri,
                                std::string_view challenge, std::string_view state) {
  return fmt::format(
      "{}/consumers/oauth2/v2.0/authorize?client_id={}&response_type=code&redirect_uri={}&response_mode=query"
      "&scope={}&code_challenge={}&code_challenge_method=S256&state={}",
      endpoint_base(endpoints::kMsLogin), base::percent_encode(client_id), base::percent_encode(redirect_uri),
      base::percent_encode(kScope), base::percent_encode(challenge), base::percent_encode(state));
}

MsResult<Account> microsoft_login(const BrowserOpener& open_browser, settings::SecretsStore& secrets,
                                  std::chrono::milliseconds wait_limit, const Clock& now) {
  auto client_id_setting = load_setting("microsoft_client_id");
  if (!client_id_setting) return std::unexpected(fail(Kind::Storage, std::move(client_id_setting.error())));
  const std::string client_id(base::trim_unicode(client_id_setting->value_or("")));
  if (client_id.empty()) return std::unexpected(fail(Kind::ClientIdMissing));

  auto listener = OAuthListener::open();
  if (!listener) return std::unexpected(fail(Kind::ListenerFailed, std::move(listener.error())));
  const std::string redirect_uri = fmt::format("http://127.0.0.1:{}/callback", listener->port());
  auto verifier = pkce_verifier();
  if (!verifier) return std::unexpected(std::move(verifier.error()));
  auto state = random_state();
  if (!state) return std::unexpected(std::move(state.error()));

  const std::string url = build_authorize_url(client_id, redirect_uri, pkce_challenge(*verifier), *state);
  if (auto opened = open_browser(url); !opened) {
    return std::unexpected(fail(Kind::BrowserOpen, std::move(opened.error())));
  }
  auto callback = listener->wait_for_oauth_callback(wait_limit);
  if (!callback) return std::unexpected(fail(Kind::ListenerFailed, std::move(callback.error())));
  if (!*callback) return std::unexpected(fail(Kind::LoginTimeout));
  auto code = authorization_code(**callback, *state);
  if (!code) return std::unexpected(std::move(code.error()));

  auto tokens = request_microsoft_token({{"client_id", client_id},
                                         {"code", *code},
                                         {"grant_type", "authorization_code"},
                                         {"redirect_uri", redirect_uri},
                                         {"code_verifier", *verifier}});
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  if (!tokens->refresh_token)
    return std::unexpected(fail(Kind::CodeExchange, "сервер не вернул refresh_token"));
  auto session = minecraft_session_from_msa_token(tokens->access_token);
  if (!session) return std::unexpected(std::move(session.error()));

  auto account = upsert_account("microsoft", session->username, session->uuid, true);
  if (!account) return std::unexpected(fail(Kind::Storage, account.error().display()));
  if (auto saved = save_secret(secrets, microsoft_refresh_token_key(account->id), *tokens->refresh_token);
      !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }
  const AccountCache cache{session->username, session->uuid, session->access_token,
                           now() + session->expires_in};
  if (auto saved =
          save_secret(secrets, microsoft_account_cache_key(account->id), serialize_account_session(cache));
      !saved) {
    return std::unexpected(fail(Kind::Storage, std::move(saved.error())));
  }
  return std::move(*account);
}

std::expected<Account, std::string> microsoft_login_start() {
  auto account = microsoft_login(platform::open_with_default_handler, settings::secrets_store());
  if (!account) return std::unexpected(account.error().display());
  return std::move(*account);
}

}  // namespace corvane::accounts
