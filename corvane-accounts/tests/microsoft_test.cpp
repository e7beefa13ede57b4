// SPDX-License-Identifier: MIT
// Renewing a Microsoft account's game session before a launch.
#include "corvane/accounts/microsoft.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <thread>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/records.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/testing/sign_in_services.hpp"
#include "oauth_listener.hpp"

namespace corvane::accounts {
namespace {

using corvane::testing::AuthTest;
using corvane::testing::exec_sql;
using corvane::testing::SeenRequest;

constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kTokenPath = "/consumers/oauth2/v2.0/token";
constexpr const char* kUuid = "01234567-89ab-cdef-0123-456789abcdef";

class MicrosoftRefreshTest : public AuthTest {
 public:
  void SetUp() override {
    AuthTest::SetUp();
    account = upsert_account("microsoft", "OldName", "old-uuid", true).value();
    ASSERT_TRUE(settings::set_setting("microsoft_client_id", "  client-42 \n"));
    put_secret(refresh_key(), "old+refresh/token=");
    put_cache(kNow);
    serve_whole_chain();
  }

  std::string cache_key() const { return "microsoft_account_cache_" + account.id; }
  std::string refresh_key() const { return "microsoft_refresh_token_" + account.id; }

  void put_cache(std::int64_t expires_at) {
    put_secret(cache_key(),
               serialize_account_session({"OldName", "old-uuid", "cached-game-token", expires_at}));
  }

  void serve_whole_chain() {
    server.reply(kTokenPath, 200,
                 R"({"token_type":"Bearer","access_token":"msa-access","refresh_token":"new-refresh"})");
    server.reply("/user/authenticate", 200,
                 R"({"Token":"xbl-token","DisplayClaims":{"xui":[{"uhs":"xbl-hash"}]}})");
    server.reply("/xsts/authorize", 200,
                 R"({"Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"xsts-hash"}]}})");
    server.reply("/authentication/login_with_xbox", 200,
                 R"({"access_token":"game-token","expires_in":86400})");
    server.reply("/minecraft/profile", 200, R"({"id":"0123456789ABCDEF0123456789abcdef","name":"Notch"})");
  }

  MsResult<instances::LaunchAccount> refresh() {
    return microsoft_launch_session(account, settings::secrets_store(), [] { return kNow; });
  }

  Account account;
};

TEST_F(MicrosoftRefreshTest, CacheWithMoreThanAMinuteLeftIsUsedAsIs) {
  put_cache(kNow + 61);
  const instances::LaunchAccount cached{"OldName", "old-uuid", "cached-game-token"};
  EXPECT_EQ(refresh().value(), cached);
  // The launch path's clock is the real one.
  put_cache(unix_now_secs() + 3600);
  EXPECT_EQ(microsoft_launch_session(account, settings::secrets_store()).value(), cached);
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(MicrosoftRefreshTest, CacheWithAMinuteLeftIsRenewedThroughTheWholeChain) {
  put_cache(kNow + 60);
  const std::string uuid = "01234567-89ab-cdef-0123-456789abcdef";
  EXPECT_EQ(refresh().value(), (instances::LaunchAccount{"Notch", uuid, "game-token"}));
  EXPECT_EQ(server.paths(),
            (std::vector<std::string>{kTokenPath, "/user/authenticate", "/xsts/authorize",
                                      "/authentication/login_with_xbox", "/minecraft/profile"}));

  const SeenRequest token = server.last(kTokenPath);
  EXPECT_EQ(token.body,
            "client_id=client-42&grant_type=refresh_token&refresh_token=old%2Brefresh%2Ftoken%3D");
  EXPECT_EQ(token.content_type, "application/x-www-form-urlencoded");

  const auto xbox = nlohmann::json::parse(server.last("/user/authenticate").body);
  EXPECT_EQ(xbox["Properties"]["RpsTicket"], "d=msa-access");
  EXPECT_EQ(xbox["Properties"]["SiteName"], "127.0.0.1");
  const auto xsts = nlohmann::json::parse(server.last("/xsts/authorize").body);
  EXPECT_EQ(xsts["Properties"]["UserTokens"], nlohmann::json::array({"xbl-token"}));
  // The identity uses the XSTS reply's user hash, not the Xbox Live one.
  EXPECT_EQ(server.last("/authentication/login_with_xbox").body,
            R"({"identityToken":"XBL3.0 x=xsts-hash;xsts-token"})");
  EXPECT_EQ(server.last("/minecraft/profile").authorization, "Bearer game-token");

  EXPECT_EQ(secret(refresh_key()), "new-refresh");
  EXPECT_EQ(secret(cache_key()),
            fmt::format(R"({{"username":"Notch","uuid":"{}","access_token":"game-token","expires_at":{}}})",
                        uuid, kNow + 86400));
  const Account row = get_active_account().value().value();
  EXPECT_EQ(row.id, account.id);
  EXPECT_EQ(row.username, "Notch");
  EXPECT_EQ(row.uuid, uuid);
}

TEST_F(MicrosoftRefreshTest, FailuresBecomeApiErrorsAndKeepTheStoredSession) {
  struct Case {
    const char* label;
    std::function<void(MicrosoftRefreshTest&)> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no cache, refresh token stored",
       [](MicrosoftRefreshTest& t) { settings::secrets_store().remove_secret(t.cache_key()); },
       "Вы не вошли в аккаунт Microsoft."},
      {"no refresh token",
       [](MicrosoftRefreshTest& t) { settings::secrets_store().remove_secret(t.refresh_key()); },
       "Вы не вошли в аккаунт Microsoft."},
      {"blank client id",
       [](MicrosoftRefreshTest&) { ASSERT_TRUE(settings::set_setting("microsoft_client_id", " \t")); },
       "Client ID для входа через Microsoft не настроен. Укажите его в настройках аккаунта."},
      {"no client id",
       [](MicrosoftRefreshTest&) { exec_sql("DELETE FROM settings WHERE key = 'microsoft_client_id'"); },
       "Client ID для входа через Microsoft не настроен. Укажите его в настройках аккаунта."},
      {"reply without refresh token",
       [](MicrosoftRefreshTest& t) { t.server.reply(kTokenPath, 200, R"({"access_token":"msa-access"})"); },
       "Не удалось обновить сессию Microsoft, возможно доступ был отозван: сервер не вернул новый "
       "refresh_token"},
      {"refused with a multi-line description",
       [](MicrosoftRefreshTest& t) {
         t.server.reply(
             kTokenPath, 400,
             R"({"error":"invalid_grant","error_description":"AADSTS70000: bad code\r\nTrace ID: 1"})");
       },
       "Не удалось обновить сессию Microsoft, возможно доступ был отозван: AADSTS70000: bad code (HTTP 400)"},
      {"refused with an HTML page",
       [](MicrosoftRefreshTest& t) { t.server.reply(kTokenPath, 502, "<html>Bad gateway</html>"); },
       "Не удалось обновить сессию Microsoft, возможно доступ был отозван: HTTP 502"},
      {"child account",
       [](MicrosoftRefreshTest& t) { t.server.reply("/xsts/authorize", 401, R"({"XErr":2148916238})"); },
       "Это детская учётная запись. Требуется подтверждение взрослым (семейная группа Microsoft), чтобы "
       "войти."},
      {"no game licence",
       [](MicrosoftRefreshTest& t) { t.server.reply("/minecraft/profile", 404, R"({"error":"NOT_FOUND"})"); },
       "Этот аккаунт Microsoft не владеет Minecraft: Java Edition."},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange(*this);
    expect_launch_failure(refresh(), c.label, c.message);
    if (secret(refresh_key())) {
      EXPECT_EQ(secret(refresh_key()), "old+refresh/token=") << c.label;
    }
    if (secret(cache_key())) {
      EXPECT_EQ(base::codec::from_json<AccountCache>(*secret(cache_key()))->access_token, "cached-game-token")
          << c.label;
    }
  }
}

TEST_F(MicrosoftRefreshTest, UnreadableCacheIsABadResponse) {
  put_secret(cache_key(), R"({"username":"x"})");
  const auto refreshed = refresh();
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_EQ(refreshed.error().kind, MicrosoftAuthErrorKind::BadResponse);
  EXPECT_EQ(refreshed.error().display(),
            "Ошибка обработки ответа сервера: account cache: missing field `uuid` at line 1 column 16");
}

TEST(MsaErrorText, FirstDescriptionLineElseErrorElseStatus) {
  struct Case {
    std::string body;
    std::uint16_t status;
    std::string text;
  };
  for (const Case& c : {
           Case{R"({"error":"invalid_grant","error_description":"line one\r\nline two"})", 400,
                "line one (HTTP 400)"},
           Case{R"({"error":"invalid_grant","error_description":"only\n"})", 401, "only (HTTP 401)"},
           Case{R"({"error":"invalid_grant","error_description":7})", 400, "invalid_grant (HTTP 400)"},
           Case{R"({"error":"temporarily_unavailable"})", 503, "temporarily_unavailable (HTTP 503)"},
           Case{R"({"message":"nope"})", 500, "HTTP 500"},
           Case{"not json", 502, "HTTP 502"},
       }) {
    EXPECT_EQ(msa_error_text(c.body, c.status), c.text) << c.body;
  }
}

TEST(XerrMessage, KnownCodesAndTheRest) {
  EXPECT_EQ(xerr_message(2148916235), "Xbox Live недоступен в вашей стране или регионе.");
  EXPECT_EQ(
      xerr_message(2148916233),
      "Эта учётная запись Microsoft не имеет профиля Xbox. Создайте его на xbox.com и попробуйте снова.");
  EXPECT_EQ(xerr_message(4294967296), "Ошибка авторизации Xbox Live (код 4294967296)");
}

class XboxChainTest : public AuthTest {};

TEST_F(XboxChainTest, EachStepReportsItsOwnFailure) {
  struct Case {
    const char* path;
    int status;
    std::string body;
    MicrosoftAuthErrorKind kind;
    std::string display;
  };
  const std::string long_body(500, 'z');
  const std::vector<Case> cases = {
      {"/user/authenticate", 400, "bad", MicrosoftAuthErrorKind::XboxLive,
       "Ошибка авторизации Xbox Live: HTTP 400: bad"},
      {"/user/authenticate", 200, R"({"Token":"t","DisplayClaims":{"xui":[]}})",
       MicrosoftAuthErrorKind::XboxLive,
       "Ошибка авторизации Xbox Live: В ответе Xbox Live отсутствует user hash"},
      {"/user/authenticate", 200, R"({"token":"t","DisplayClaims":{"xui":[]}})",
       MicrosoftAuthErrorKind::BadResponse,
       "Ошибка обработки ответа сервера: Xbox Live: missing field `Token` at line 1 column 40"},
      {"/xsts/authorize", 401, "", MicrosoftAuthErrorKind::Xsts,
       "Аутентификация Xbox Live не удалась (HTTP 401)"},
      {"/xsts/authorize", 401, R"({"XErr":123})", MicrosoftAuthErrorKind::Xsts,
       "Ошибка авторизации Xbox Live (код 123)"},
      {"/xsts/authorize", 403, long_body, MicrosoftAuthErrorKind::Xsts, "HTTP 403: " + std::string(300, 'z')},
      {"/xsts/authorize", 200, R"({"Token":"t","DisplayClaims":{"xui":[]}})", MicrosoftAuthErrorKind::Xsts,
       "В ответе XSTS отсутствует user hash"},
      {"/authentication/login_with_xbox", 500, "down", MicrosoftAuthErrorKind::MinecraftAuth,
       "Ошибка авторизации Minecraft: HTTP 500: down"},
      {"/minecraft/profile", 500, "oops", MicrosoftAuthErrorKind::ProfileFetch,
       "Не удалось получить профиль Minecraft: HTTP 500: oops"},
      {"/minecraft/profile", 200, R"({"id":"abc","name":"N"})", MicrosoftAuthErrorKind::BadResponse,
       "Ошибка обработки ответа сервера: Некорректный UUID профиля 'abc': invalid length: expected length 32 "
       "for simple format, found 3"},
  };
  for (const Case& c : cases) {
    server.clear();
    server.reply("/user/authenticate", 200, R"({"Token":"xbl","DisplayClaims":{"xui":[{"uhs":"h1"}]}})");
    server.reply("/xsts/authorize", 200, R"({"Token":"xsts","DisplayClaims":{"xui":[{"uhs":"h2"}]}})");
    server.reply("/authentication/login_with_xbox", 200, R"({"access_token":"g","expires_in":10})");
    server.reply("/minecraft/profile", 200, R"({"id":"0123456789abcdef0123456789abcdef","name":"N"})");
    server.reply(c.path, c.status, c.body);
    const auto session = minecraft_session_from_msa_token("msa");
    ASSERT_FALSE(session.has_value()) << c.path << " " << c.status;
    EXPECT_EQ(session.error().kind, c.kind) << c.path << " " << c.status;
    EXPECT_EQ(session.error().display(), c.display) << c.path << " " << c.status;
    // The chain stops at the failing step.
    EXPECT_EQ(server.paths().back(), c.path);
  }
}

// Sends raw text to the listener and returns everything it answers.
std::string send_raw(std::uint16_t port, const std::string& request) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  asio::error_code ec;
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
  if (ec) return "connect failed: " + ec.message();
  asio::write(socket, asio::buffer(request), ec);
  std::string reply;
  std::array<char, 4096> piece{};
  for (;;) {
    const std::size_t n = socket.read_some(asio::buffer(piece), ec);
    reply.append(piece.data(), n);
    if (ec) break;
  }
  return reply;
}

std::string query_value(const std::string& url, const std::string& key) {
  const auto query = parse_query_string(url.substr(url.find('?') + 1));
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

class MicrosoftSignInTest : public AuthTest {
 public:
  void SetUp() override {
    AuthTest::SetUp();
    ASSERT_TRUE(settings::set_setting("microsoft_client_id", "client-42"));
    server.reply(kTokenPath, 200, R"({"access_token":"msa-access","refresh_token":"first-refresh"})");
    server.reply("/user/authenticate", 200, R"({"Token":"xbl","DisplayClaims":{"xui":[{"uhs":"h1"}]}})");
    server.reply("/xsts/authorize", 200, R"({"Token":"xsts","DisplayClaims":{"xui":[{"uhs":"h2"}]}})");
    server.reply("/authentication/login_with_xbox", 200,
                 R"({"access_token":"game-token","expires_in":86400})");
    server.reply("/minecraft/profile", 200, R"({"id":"0123456789abcdef0123456789abcdef","name":"Notch"})");
  }
  void TearDown() override {
    if (browser.joinable()) browser.join();
  }

  // A browser that, once sent to the authorisation page, follows the
  // redirect with the query `make_query` builds from the page's state.
  MsResult<Account> sign_in(std::function<std::string(const std::string& state)> make_query,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto opener = [&](std::string_view url) -> std::expected<void, std::string> {
      authorize_url = std::string(url);
      const std::string redirect = query_value(authorize_url, "redirect_uri");
      const auto port = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
      const std::string query = make_query(query_value(authorize_url, "state"));
      browser = std::thread([this, port, query] {
        favicon_reply = send_raw(port, "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n");
        callback_reply = send_raw(port, "GET /callback" + query + " HTTP/1.1\r\nHost: x\r\n\r\n");
      });
      return {};
    };
    auto result = microsoft_login(opener, settings::secrets_store(), limit, [] { return kNow; });
    if (browser.joinable()) browser.join();
    return result;
  }

  std::string authorize_url;
  std::string favicon_reply;
  std::string callback_reply;
  std::thread browser;
};

TEST_F(MicrosoftSignInTest, SignInStoresTheActiveAccountAndItsSession) {
  ASSERT_TRUE(upsert_account("offline", "Steve", "s-uuid", true));
  const Account account =
      sign_in([](const std::string& state) { return "?code=the%2Bcode&state=" + state; }).value();
  EXPECT_EQ(account.account_type, "microsoft");
  EXPECT_EQ(account.username, "Notch");
  EXPECT_TRUE(account.is_active);
  EXPECT_EQ(get_active_account().value()->id, account.id);
  EXPECT_EQ(secret("microsoft_refresh_token_" + account.id), "first-refresh");
  EXPECT_EQ(secret("microsoft_account_cache_" + account.id),
            serialize_account_session({"Notch", kUuid, "game-token", kNow + 86400}));

  EXPECT_TRUE(
      authorize_url.starts_with(server.base() + "/consumers/oauth2/v2.0/authorize?client_id=client-42&"));
  EXPECT_NE(authorize_url.find("&scope=XboxLive.signin%20offline_access&"), std::string::npos);
  EXPECT_NE(authorize_url.find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
  const std::string state = query_value(authorize_url, "state");
  EXPECT_EQ(state.size(), 32U);
  EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The code went to the token endpoint with the verifier behind the challenge.
  const auto form = parse_query_string(server.last(kTokenPath).body);
  EXPECT_EQ(form.at("code"), "the+code");
  EXPECT_EQ(form.at("grant_type"), "authorization_code");
  EXPECT_EQ(form.at("redirect_uri"), query_value(authorize_url, "redirect_uri"));
  const std::string verifier = form.at("code_verifier");
  EXPECT_EQ(verifier.size(), 43U);
  EXPECT_EQ(verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_EQ(pkce_challenge(verifier), query_value(authorize_url, "code_challenge"));
  EXPECT_EQ(query_value(authorize_url, "code_challenge").size(), 43U);

  EXPECT_TRUE(favicon_reply.starts_with("HTTP/1.1 404 Not Found\r\n"));
  EXPECT_NE(favicon_reply.find("Content-Length: 0\r\n"), std::string::npos);
  EXPECT_TRUE(callback_reply.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
  EXPECT_TRUE(callback_reply.ends_with(oauth_result_page(true)));
}

TEST_F(MicrosoftSignInTest, CallbacksAreJudgedBeforeAnyTokenRequest) {
  struct Case {
    std::function<std::string(const std::string&)> query;
    std::string display;
    bool failure_page;
  };
  const std::vector<Case> cases = {
      {[](const std::string&) { return "?error=access_denied&error_description=The+user+has+denied+access"; },
       "Вход через Microsoft не выполнен: вход отменён пользователем", true},
      {[](const std::string&) { return "?error=server_error&error_description=Try%20later"; },
       "Вход через Microsoft не выполнен: Try later (server_error)", true},
      {[](const std::string&) { return ""; },
       "Некорректный ответ страницы авторизации: отсутствует параметр state", false},
      {[](const std::string& state) { return "?code=c&state=other&state=" + state + "x"; },
       "Проверка безопасности входа не пройдена (несовпадение state). Попробуйте войти снова.", false},
      {[](const std::string& state) { return "?state=" + state; },
       "Некорректный ответ страницы авторизации: отсутствует код авторизации", false},
  };
  for (const Case& c : cases) {
    server.clear();
    const auto result = sign_in(c.query);
    ASSERT_FALSE(result.has_value()) << c.display;
    EXPECT_EQ(result.error().display(), c.display);
    EXPECT_TRUE(callback_reply.ends_with(oauth_result_page(!c.failure_page))) << c.display;
    EXPECT_TRUE(server.seen().empty()) << c.display;
  }
  EXPECT_EQ(get_active_account().value(), std::nullopt);
}

TEST_F(MicrosoftSignInTest, RefusalsAndMissingPiecesStoreNothing) {
  struct Case {
    int status;
    std::string body;
    std::string display;
  };
  for (const Case& c : {
           Case{400, R"({"error":"invalid_grant","error_description":"AADSTS70000: bad code\nmore"})",
                "Не удалось обменять код авторизации на токен: AADSTS70000: bad code (HTTP 400)"},
           Case{502, "<html></html>", "Не удалось обменять код авторизации на токен: HTTP 502"},
           Case{200, R"({"access_token":"a"})",
                "Не удалось обменять код авторизации на токен: сервер не вернул refresh_token"},
       }) {
    server.reply(kTokenPath, c.status, c.body);
    const auto result = sign_in([](const std::string& state) { return "?code=c&state=" + state; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display(), c.display);
    EXPECT_EQ(get_active_account().value(), std::nullopt);
  }

  exec_sql("UPDATE settings SET value = '  ' WHERE key = 'microsoft_client_id'");
  bool opened = false;
  const auto blank = microsoft_login(
      [&](std::string_view) -> std::expected<void, std::string> {
        opened = true;
        return {};
      },
      settings::secrets_store());
  EXPECT_EQ(blank.error().kind, MicrosoftAuthErrorKind::ClientIdMissing);
  EXPECT_FALSE(opened);
}

TEST_F(MicrosoftSignInTest, NoCallbackInTimeClosesThePort) {
  std::uint16_t port = 0;
  const auto result = microsoft_login(
      [&](std::string_view url) -> std::expected<void, std::string> {
        const std::string redirect = query_value(std::string(url), "redirect_uri");
        port = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
        return {};
      },
      settings::secrets_store(), std::chrono::milliseconds(50));
  EXPECT_EQ(result.error().display(), "Время ожидания входа истекло. Попробуйте войти снова.");
  EXPECT_TRUE(send_raw(port, "GET /callback HTTP/1.1\r\n\r\n").starts_with("connect failed"));

  const auto unopened = microsoft_login(
      [](std::string_view) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no browser"));
      },
      settings::secrets_store());
  EXPECT_EQ(unopened.error().display(), "Не удалось открыть браузер для входа: no browser");
}

TEST(ParseQueryString, DecodesTheWayTheRedirectArrives) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    std::string query;
    Map parsed;
  };
  for (const Case& c : {
           Case{"", {}},
           Case{"a=1&&b", {{"a", "1"}, {"b", ""}}},
           Case{"state=1&state=2", {{"state", "2"}}},
           Case{"v=a+b%20c%zz%4", {{"v", "a+b c%zz%4"}}},
           Case{"k%3D=x=y", {{"k=", "x=y"}}},
           Case{"bad=%FF%FE", {{"bad", "%FF%FE"}}},
           Case{"ru=%D0%B2%D1%85%D0%BE%D0%B4", {{"ru", "вход"}}},
       }) {
    EXPECT_EQ(parse_query_string(c.query), c.parsed) << c.query;
  }
}

TEST(OAuthListener, ReadsAnEndlessHeaderUpToItsLimit) {
  auto listener = OAuthListener::open().value();
  const std::uint16_t port = listener.port();
  std::string reply;
  // Exactly the limit, so nothing is left unread when the listener closes.
  std::string request = "GET /callback?code=c&state=s HTTP/1.1\r\nX-Long: ";
  request.resize(16384, 'a');
  std::thread browser([&] { reply = send_raw(port, request); });
  const auto callback = listener.wait_for_oauth_callback(std::chrono::seconds(20)).value().value();
  browser.join();
  EXPECT_EQ(callback.code, "c");
  EXPECT_EQ(callback.state, "s");
  EXPECT_EQ(callback.error, std::nullopt);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace corvane::accounts
