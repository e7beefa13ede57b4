// SPDX-License-Identifier: MIT
// Renewing a Microsoft account's game session before a launch.
#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/microsoft.hpp"
#include "auth/records.hpp"
#include "auth_services_fixture.hpp"
#include "corvane/base/codec/codec.hpp"

namespace corvane::app::testing {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kTokenPath = "/consumers/oauth2/v2.0/token";

class MicrosoftRefreshTest : public AuthTest {
 public:
  void SetUp() override {
    AuthTest::SetUp();
    account = auth::upsert_account("microsoft", "OldName", "old-uuid", true).value();
    ASSERT_TRUE(set_setting("microsoft_client_id", "  client-42 \n"));
    put_secret(refresh_key(), "old+refresh/token=");
    put_cache(kNow);
    serve_whole_chain();
  }

  std::string cache_key() const { return "microsoft_account_cache_" + account.id; }
  std::string refresh_key() const { return "microsoft_refresh_token_" + account.id; }

  void put_cache(std::int64_t expires_at) {
    put_secret(cache_key(),
               auth::serialize_account_session({"OldName", "old-uuid", "cached-game-token", expires_at}));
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

  auth::MsResult<instances::LaunchAccount> refresh() {
    return auth::microsoft_launch_session(account, secrets_store(), [] { return kNow; });
  }

  auth::Account account;
};

TEST_F(MicrosoftRefreshTest, CacheWithMoreThanAMinuteLeftIsUsedAsIs) {
  put_cache(kNow + 61);
  const instances::LaunchAccount cached{"OldName", "old-uuid", "cached-game-token"};
  EXPECT_EQ(refresh().value(), cached);
  // Through the host, whose clock is the real one; the instance's name is ignored.
  put_cache(auth::unix_now_secs() + 3600);
  EXPECT_EQ(host.resolve_launch_account("Steve").value(), cached);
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
  const auth::Account row = auth::get_active_account().value().value();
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
       [](MicrosoftRefreshTest& t) { secrets_store().remove_secret(t.cache_key()); },
       "Вы не вошли в аккаунт Microsoft."},
      {"no refresh token", [](MicrosoftRefreshTest& t) { secrets_store().remove_secret(t.refresh_key()); },
       "Вы не вошли в аккаунт Microsoft."},
      {"blank client id",
       [](MicrosoftRefreshTest&) { ASSERT_TRUE(set_setting("microsoft_client_id", " \t")); },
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
    expect_launch_failure(c.label, c.message);
    if (secret(refresh_key())) {
      EXPECT_EQ(secret(refresh_key()), "old+refresh/token=") << c.label;
    }
    if (secret(cache_key())) {
      EXPECT_EQ(base::codec::from_json<auth::AccountCache>(*secret(cache_key()))->access_token,
                "cached-game-token")
          << c.label;
    }
  }
}

TEST_F(MicrosoftRefreshTest, UnreadableCacheIsABadResponse) {
  put_secret(cache_key(), R"({"username":"x"})");
  const auto refreshed = refresh();
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_EQ(refreshed.error().kind, auth::MicrosoftAuthErrorKind::BadResponse);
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
    EXPECT_EQ(auth::msa_error_text(c.body, c.status), c.text) << c.body;
  }
}

TEST(XerrMessage, KnownCodesAndTheRest) {
  EXPECT_EQ(auth::xerr_message(2148916235), "Xbox Live недоступен в вашей стране или регионе.");
  EXPECT_EQ(
      auth::xerr_message(2148916233),
      "Эта учётная запись Microsoft не имеет профиля Xbox. Создайте его на xbox.com и попробуйте снова.");
  EXPECT_EQ(auth::xerr_message(4294967296), "Ошибка авторизации Xbox Live (код 4294967296)");
}

class XboxChainTest : public AuthTest {};

TEST_F(XboxChainTest, EachStepReportsItsOwnFailure) {
  struct Case {
    const char* path;
    int status;
    std::string body;
    auth::MicrosoftAuthErrorKind kind;
    std::string display;
  };
  const std::string long_body(500, 'z');
  const std::vector<Case> cases = {
      {"/user/authenticate", 400, "bad", auth::MicrosoftAuthErrorKind::XboxLive,
       "Ошибка авторизации Xbox Live: HTTP 400: bad"},
      {"/user/authenticate", 200, R"({"Token":"t","DisplayClaims":{"xui":[]}})",
       auth::MicrosoftAuthErrorKind::XboxLive,
       "Ошибка авторизации Xbox Live: В ответе Xbox Live отсутствует user hash"},
      {"/user/authenticate", 200, R"({"token":"t","DisplayClaims":{"xui":[]}})",
       auth::MicrosoftAuthErrorKind::BadResponse,
       "Ошибка обработки ответа сервера: Xbox Live: missing field `Token` at line 1 column 40"},
      {"/xsts/authorize", 401, "", auth::MicrosoftAuthErrorKind::Xsts,
       "Аутентификация Xbox Live не удалась (HTTP 401)"},
      {"/xsts/authorize", 401, R"({"XErr":123})", auth::MicrosoftAuthErrorKind::Xsts,
       "Ошибка авторизации Xbox Live (код 123)"},
      {"/xsts/authorize", 403, long_body, auth::MicrosoftAuthErrorKind::Xsts,
       "HTTP 403: " + std::string(300, 'z')},
      {"/xsts/authorize", 200, R"({"Token":"t","DisplayClaims":{"xui":[]}})",
       auth::MicrosoftAuthErrorKind::Xsts, "В ответе XSTS отсутствует user hash"},
      {"/authentication/login_with_xbox", 500, "down", auth::MicrosoftAuthErrorKind::MinecraftAuth,
       "Ошибка авторизации Minecraft: HTTP 500: down"},
      {"/minecraft/profile", 500, "oops", auth::MicrosoftAuthErrorKind::ProfileFetch,
       "Не удалось получить профиль Minecraft: HTTP 500: oops"},
      {"/minecraft/profile", 200, R"({"id":"abc","name":"N"})", auth::MicrosoftAuthErrorKind::BadResponse,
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
    const auto session = auth::minecraft_session_from_msa_token("msa");
    ASSERT_FALSE(session.has_value()) << c.path << " " << c.status;
    EXPECT_EQ(session.error().kind, c.kind) << c.path << " " << c.status;
    EXPECT_EQ(session.error().display(), c.display) << c.path << " " << c.status;
    // The chain stops at the failing step.
    EXPECT_EQ(server.paths().back(), c.path);
  }
}

}  // namespace
}  // namespace corvane::app::testing
