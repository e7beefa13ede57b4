// SPDX-License-Identifier: MIT
// Ely.by sessions before a launch, the reading of the server's replies and
// the authlib-injector agent.
#include "corvane/accounts/elyby.hpp"

#include <gtest/gtest.h>

#include <array>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/authlib.hpp"
#include "corvane/accounts/commands.hpp"
#include "corvane/accounts/records.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/sign_in_services.hpp"

namespace corvane::accounts {
namespace {

namespace fs = std::filesystem;
using corvane::testing::AuthTest;
using corvane::testing::exec_sql;
using corvane::testing::read_file;
using corvane::testing::SeenRequest;
using corvane::testing::write_file;

constexpr const char* kUuid = "01234567-89ab-cdef-0123-456789abcdef";

std::string refresh_reply(const std::string& id, const std::string& name, const std::string& token) {
  return fmt::format(R"({{"accessToken":"{}","selectedProfile":{{"id":"{}","name":"{}"}}}})", token, id,
                     name);
}

class ElyBySessionTest : public AuthTest {
 public:
  void SetUp() override {
    AuthTest::SetUp();
    account = upsert_account("ely_by", "Alex", kUuid, true).value();
    put_secret(token_key(account.id), "stored-token");
    put_secret("ely_by_client_token", "client-token");
  }

  static std::string token_key(const std::string& id) { return "ely_by_access_token_" + id; }

  ElyResult<instances::LaunchAccount> launch() {
    return ensure_ely_session(account, settings::secrets_store());
  }

  Account account;
};

TEST_F(ElyBySessionTest, ValidTokenIsUsedWithoutARefresh) {
  server.reply("/auth/validate", 204, "");
  EXPECT_EQ(launch().value(), (instances::LaunchAccount{"Alex", kUuid, "stored-token"}));
  EXPECT_EQ(server.paths(), std::vector<std::string>{"/auth/validate"});
  const SeenRequest validate = server.last("/auth/validate");
  EXPECT_EQ(validate.body, R"({"accessToken":"stored-token","clientToken":"client-token"})");
  EXPECT_EQ(validate.accept, "application/json");
}

TEST_F(ElyBySessionTest, AnyOtherValidateAnswerLeadsToARefresh) {
  for (int status : {200, 403, 404}) {
    SetUp();
    if (status != 404) server.reply("/auth/validate", status, "{}");
    server.reply("/auth/refresh", 200,
                 refresh_reply("0123456789abcdef0123456789abcdef", "AlexRenamed", "fresh"));
    EXPECT_EQ(launch().value(), (instances::LaunchAccount{"AlexRenamed", kUuid, "fresh"})) << status;
    EXPECT_EQ(server.last("/auth/refresh").body,
              R"({"accessToken":"stored-token","clientToken":"client-token","requestUser":true})");
    EXPECT_EQ(secret(token_key(account.id)), "fresh");
    EXPECT_EQ(secret("ely_by_client_token"), "client-token");
    EXPECT_EQ(get_active_account().value()->username, "AlexRenamed");
  }
}

TEST_F(ElyBySessionTest, RefreshedProfileOfAnotherUuidGetsItsOwnInactiveRow) {
  server.reply("/auth/refresh", 200, refresh_reply("fedcba9876543210fedcba9876543210", "Other", "fresh"));
  const instances::LaunchAccount launched = launch().value();
  EXPECT_EQ(launched.uuid, "fedcba98-7654-3210-fedc-ba9876543210");
  const Account active = get_active_account().value().value();
  EXPECT_EQ(active.id, account.id);
  EXPECT_EQ(active.username, "Alex");
  EXPECT_EQ(secret(token_key(account.id)), "stored-token");
  auto conn = db::get_pooled_conn();
  const std::string other_id =
      (*conn)
          ->query_value<std::string>("SELECT id FROM accounts WHERE uuid = ?1 AND is_active = 0",
                                     launched.uuid)
          .value()
          .value();
  EXPECT_EQ(secret(token_key(other_id)), "fresh");
}

TEST_F(ElyBySessionTest, FailuresBecomeApiErrors) {
  struct Case {
    const char* label;
    std::function<void(ElyBySessionTest&)> arrange;
    std::string message;
    bool sends_requests;
  };
  const std::vector<Case> cases = {
      {"no access token",
       [](ElyBySessionTest& t) { settings::secrets_store().remove_secret(token_key(t.account.id)); },
       "Вы не вошли в аккаунт Ely.by.", false},
      {"no client token",
       [](ElyBySessionTest&) { settings::secrets_store().remove_secret("ely_by_client_token"); },
       "Вы не вошли в аккаунт Ely.by.", false},
      {"refresh refused",
       [](ElyBySessionTest& t) {
         t.server.reply("/auth/refresh", 401,
                        R"({"error":"ForbiddenOperationException","errorMessage":"Token expired."})");
       },
       "Сессия Ely.by истекла, и обновить её не удалось (Token expired.). Войдите в аккаунт заново.", true},
      {"two-factor demand",
       [](ElyBySessionTest& t) {
         t.server.reply(
             "/auth/refresh", 401,
             R"({"error":"ForbiddenOperationException","errorMessage":"Account protected with Two Factor auth."})");
       },
       "Сессия Ely.by истекла, и обновить её не удалось (требуется повторный вход с кодом двухфакторной "
       "аутентификации (Account protected with Two Factor auth.)). Войдите в аккаунт заново.",
       true},
      {"no profile",
       [](ElyBySessionTest& t) {
         t.server.reply("/auth/refresh", 200, R"({"accessToken":"fresh","availableProfiles":[]})");
       },
       "Ely.by вернул некорректные данные профиля: Ely.by не вернул ни одного игрового профиля для этого "
       "аккаунта",
       true},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange(*this);
    expect_launch_failure(launch(), c.label, c.message);
    EXPECT_EQ(server.seen().empty(), !c.sends_requests) << c.label;
    if (c.sends_requests) {
      EXPECT_EQ(secret(token_key(account.id)), "stored-token") << c.label;
    }
  }
}

TEST_F(ElyBySessionTest, ServerAddressSettingIsTrimmedOfSpacesAndSlashes) {
  server.reply("/auth/validate", 204, "");
  for (const std::string& value : {"  " + server.base() + "///  ", std::string("   ")}) {
    server.clear();
    server.reply("/auth/validate", 204, "");
    ASSERT_TRUE(settings::set_setting("ely_by_server_url", value));
    EXPECT_EQ(elyby_server_base_url().value(), server.base()) << value;
    ASSERT_TRUE(launch().has_value()) << value;
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/auth/validate"}) << value;
  }
}

TEST(ParseElyByAuthReply, ReadsEachKindOfReply) {
  const std::string authenticated = R"({"accessToken":"t","availableProfiles":[]})";
  const std::string long_body(201, 'x');
  const std::string cyrillic_body = [] {
    std::string s;
    for (int i = 0; i < 201; ++i) s += "я";
    return s;
  }();
  const std::string cyrillic_cut = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "я";
    return s;
  }();
  struct Case {
    std::uint16_t status;
    std::string body;
    int outcome;  // 0 authenticated, 1 two factor, 2 failed
    std::string message;
  };
  const std::vector<Case> cases = {
      {200, authenticated, 0, ""},
      {200, "not json", 2, "Не удалось разобрать ответ Ely.by: expected ident at line 1 column 2"},
      {200, R"({"error":"ForbiddenOperationException"})", 2,
       "Не удалось разобрать ответ Ely.by: missing field `accessToken` at line 1 column 39"},
      {201, authenticated, 2, "HTTP 201: " + authenticated},
      {401, R"({"error":"ForbiddenOperationException","errorMessage":"Enter TWO FACTOR code"})", 1,
       "Enter TWO FACTOR code"},
      {401, R"({"error":"IllegalArgumentException","errorMessage":"two factor"})", 2, "two factor"},
      {401, R"({"error":"ForbiddenOperationException","errorMessage":"two-factor"})", 2, "two-factor"},
      {401, R"({"error":"ForbiddenOperationException","errorMessage":null})", 2,
       "ForbiddenOperationException"},
      {401, R"({"error":"ForbiddenOperationException","errorMessage":""})", 2, ""},
      {500, std::string(200, 'x'), 2, "HTTP 500: " + std::string(200, 'x')},
      {500, long_body, 2, "HTTP 500: " + std::string(200, 'x') + "\u2026"},
      {502, cyrillic_body, 2, "HTTP 502: " + cyrillic_cut + "\u2026"},
      {500, "", 2, "HTTP 500: "},
  };
  for (const Case& c : cases) {
    const ElyByAuthReply reply = parse_elyby_auth_reply(c.status, c.body);
    ASSERT_EQ(static_cast<int>(reply.index()), c.outcome) << c.status << " " << c.body;
    if (const auto* demand = std::get_if<ElyTwoFactorRequired>(&reply)) {
      EXPECT_EQ(demand->message, c.message);
    }
    if (const auto* failed = std::get_if<ElyAuthFailed>(&reply)) {
      EXPECT_EQ(failed->message, c.message);
    }
  }
}

TEST(ParseProfileUuid, PicksTheSelectedElseTheFirstProfile) {
  struct Case {
    AuthenticateResponse reply;
    std::expected<ChosenProfile, std::string> result;
  };
  const std::vector<Case> cases = {
      {{"t",
        {{"0123456789abcdef0123456789abcdef", "First"}},
        YggdrasilProfile{"{FEDCBA98-7654-3210-FEDC-BA9876543210}", "Sel"}},
       ChosenProfile{"Sel", "fedcba98-7654-3210-fedc-ba9876543210"}},
      {{"t", {{"0123456789ABCDEF0123456789ABCDEF", "First"}}, std::nullopt}, ChosenProfile{"First", kUuid}},
      {{"t", {}, YggdrasilProfile{"urn:uuid:01234567-89ab-cdef-0123-456789abcdef", "Urn"}},
       ChosenProfile{"Urn", kUuid}},
      {{"t", {}, std::nullopt},
       std::unexpected(std::string("Ely.by не вернул ни одного игрового профиля для этого аккаунта"))},
      {{"t", {}, YggdrasilProfile{"0123456789abcdef0123456789abcde", "Short"}},
       std::unexpected(
           std::string("некорректный UUID профиля '0123456789abcdef0123456789abcde': invalid length: "
                       "expected length 32 for simple format, found 31"))},
      {{"t", {}, YggdrasilProfile{"01234567-89ab-cdef-0123-456789abcdeg", "Bad"}},
       std::unexpected(
           std::string("некорректный UUID профиля '01234567-89ab-cdef-0123-456789abcdeg': invalid "
                       "character: expected an optional prefix of `urn:uuid:` followed by "
                       "[0-9a-fA-F-], found `g` at 36"))},
      {{"t", {}, YggdrasilProfile{"01234567-89ab-cdef-0123456789abcdef", "Groups"}},
       std::unexpected(std::string("некорректный UUID профиля '01234567-89ab-cdef-0123456789abcdef': invalid "
                                   "group count: expected 5, found 4"))},
  };
  for (const Case& c : cases) {
    const auto chosen = parse_profile_uuid(c.reply);
    ASSERT_EQ(chosen.has_value(), c.result.has_value()) << (chosen ? chosen->uuid : chosen.error());
    if (chosen) {
      EXPECT_EQ(*chosen, *c.result) << chosen->name << " " << chosen->uuid;
    } else {
      EXPECT_EQ(chosen.error(), c.result.error());
    }
  }
}

TEST(SignInRecords, ReadTheServicesRepliesByTheirRules) {
  using base::codec::from_json;
  EXPECT_EQ(from_json<AuthenticateResponse>(R"({"accessToken":"t","selectedProfile":null})")
                ->availableProfiles.size(),
            0U);
  EXPECT_EQ(from_json<AuthenticateResponse>(R"({"accessToken":"t","availableProfiles":null})").error(),
            "invalid type: null, expected a sequence at line 1 column 43");
  EXPECT_EQ(from_json<AuthenticateResponse>(R"({"accessToken":"a","accessToken":"b"})").error(),
            "duplicate field `accessToken` at line 1 column 32");
  EXPECT_EQ(from_json<AuthenticateResponse>(R"(["t"])")->accessToken, "t");
  EXPECT_EQ(from_json<MsaTokenResponse>(R"(["t"])").error(),
            "invalid length 1, expected struct MsaTokenResponse with 2 elements at line 1 column 5");
  EXPECT_EQ(from_json<XstsErrorBody>("{}")->xerr, std::nullopt);
  EXPECT_EQ(from_json<XstsErrorBody>(R"({"XErr":2148916238})")->xerr, 2148916238U);
  EXPECT_FALSE(from_json<XstsErrorBody>(R"({"XErr":-1})").has_value());
  EXPECT_TRUE(from_json<GithubRelease>("{}")->assets.empty());

  const AccountCache cache{"N", "u", "t", -5};
  EXPECT_EQ(serialize_account_session(cache),
            R"({"username":"N","uuid":"u","access_token":"t","expires_at":-5})");
  EXPECT_EQ(from_json<AccountCache>(serialize_account_session(cache)).value(), cache);
  EXPECT_FALSE(from_json<AccountCache>(R"({"username":"N","uuid":"u","access_token":"t","expires_at":"1"})"));
}

std::string sha256_hex(const std::string& bytes) { return base::hex_encode(sha256(bytes)); }

class AuthlibInjectorTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    fs::remove_all(base::authlib_injector_dir());
  }

  void activate_ely_by() { ASSERT_TRUE(upsert_account("ely_by", "Alex", kUuid, true)); }

  // A release whose second asset is the agent jar.
  void publish(const std::string& jar_name, const std::string& content, std::optional<std::string> digest) {
    nlohmann::json jar = {{"name", jar_name}, {"browser_download_url", server.base() + "/download/agent"}};
    if (digest) jar["digest"] = *digest;
    const nlohmann::json release = {
        {"tag_name", "v1"},
        {"assets",
         {{{"name", "checksums.txt"}, {"browser_download_url", server.base() + "/download/sums"}}, jar}}};
    server.reply("/repos/yushijinhun/authlib-injector/releases/latest", 200, release.dump());
    server.reply("/download/agent", 200, content);
  }

  std::string agent_arg(const fs::path& jar, const std::string& server_arg) {
    return fmt::format("-javaagent:{}={}", jar.string(), server_arg);
  }
};

TEST_F(AuthlibInjectorTest, OtherAccountsGetNoAgent) {
  for (const char* type : {"offline", "microsoft"}) {
    SetUp();
    ASSERT_TRUE(upsert_account(type, "Alex", kUuid, true));
    EXPECT_EQ(authlib_injector_jvm_arg().value(), std::nullopt) << type;
    EXPECT_FALSE(fs::exists(base::authlib_injector_dir())) << type;
    EXPECT_TRUE(server.seen().empty()) << type;
  }
}

TEST_F(AuthlibInjectorTest, CachedJarIsUsedAndTheServerArgumentFollowsTheAddress) {
  activate_ely_by();
  const fs::path jar = base::authlib_injector_dir() / "AGENT.JAR";
  write_file(jar, "cached agent");
  struct Case {
    std::optional<std::string> setting;
    std::string server_arg;
  };
  for (const Case& c :
       {Case{"HTTPS://AuthServer.Ely.By/", "ely.by"}, Case{"https://authserver.ely.by", "ely.by"},
        Case{"https://ely.example.org//", "https://ely.example.org/api/authlib-injector"},
        Case{std::nullopt, server.base() + "/api/authlib-injector"}}) {
    if (c.setting) {
      ASSERT_TRUE(settings::set_setting("ely_by_server_url", *c.setting));
    } else {
      exec_sql("DELETE FROM settings WHERE key = 'ely_by_server_url'");
    }
    EXPECT_EQ(authlib_injector_jvm_arg().value(), agent_arg(jar, c.server_arg));
  }
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(AuthlibInjectorTest, MissingOrEmptyJarIsDownloadedFromTheLatestRelease) {
  activate_ely_by();
  write_file(base::authlib_injector_dir() / "empty.jar", "");
  const std::string content = "agent bytes";
  publish("authlib-injector-1.2.5.JAR", content, "sha256:" + sha256_hex(content));
  base::log::Capture capture;
  const fs::path expected = base::authlib_injector_dir() / "authlib-injector-1.2.5.JAR";
  EXPECT_EQ(authlib_injector_jvm_arg().value(), agent_arg(expected, server.base() + "/api/authlib-injector"));
  EXPECT_EQ(read_file(expected), content);
  EXPECT_EQ(server.paths(), (std::vector<std::string>{"/repos/yushijinhun/authlib-injector/releases/latest",
                                                      "/download/agent"}));
  EXPECT_TRUE(capture.contains(
      base::log::Level::Info,
      "[ElyBy] authlib-injector.jar ещё не скачан, запрашиваю информацию о последнем релизе"));
  EXPECT_TRUE(capture.contains(base::log::Level::Info,
                               "[ElyBy] authlib-injector скачан и закэширован: authlib-injector-1.2.5.JAR"));

  // The next launch finds it and asks nobody.
  server.clear();
  EXPECT_EQ(ensure_authlib_injector_jar().value(), expected);
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(AuthlibInjectorTest, DownloadsThatFailWriteNothing) {
  const std::string limit(kMaxAuthlibInjectorBytes, 'a');
  struct Case {
    const char* label;
    std::string jar_name;
    std::string content;
    std::optional<std::string> digest;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"no jar asset", "agent.zip", "x", std::nullopt,
       "в последнем релизе authlib-injector не найден .jar файл"},
      {"too large", "agent.jar", limit + "a", std::nullopt,
       "скачанный authlib-injector.jar подозрительно велик (20971521 байт), отменено"},
      {"digest mismatch", "agent.jar", "tampered", "sha256:" + sha256_hex("original"),
       "контрольная сумма authlib-injector.jar не совпадает с опубликованной (sha256:" +
           sha256_hex("original") + ")"},
  };
  for (const Case& c : cases) {
    SetUp();
    publish(c.jar_name, c.content, c.digest);
    const auto jar = ensure_authlib_injector_jar();
    ASSERT_FALSE(jar.has_value()) << c.label;
    EXPECT_EQ(jar.error().display(), "Не удалось подготовить authlib-injector: " + c.detail) << c.label;
    EXPECT_TRUE(fs::is_empty(base::authlib_injector_dir())) << c.label;
  }

  SetUp();
  server.reply("/repos/yushijinhun/authlib-injector/releases/latest", 404, "{}");
  const auto unlisted = ensure_authlib_injector_jar();
  ASSERT_FALSE(unlisted.has_value());
  EXPECT_TRUE(unlisted.error().detail.starts_with(
      "не удалось получить информацию о последнем релизе authlib-injector: "));

  // Exactly the limit is accepted; a name with folders is kept to its last part.
  SetUp();
  publish("../up/agent.jar", limit, std::nullopt);
  EXPECT_EQ(ensure_authlib_injector_jar().value(), base::authlib_injector_dir() / "agent.jar");
  EXPECT_EQ(fs::file_size(base::authlib_injector_dir() / "agent.jar"), kMaxAuthlibInjectorBytes);
}

class ElyByLoginTest : public AuthTest {
 public:
  void SetUp() override {
    AuthTest::SetUp();
    settings::secrets_store().remove_secret("ely_by_client_token");
    server.reply("/auth/authenticate", 200,
                 refresh_reply("0123456789abcdef0123456789abcdef", "Alex", "signed-in"));
  }

  Account signed_in(const std::string& user, const std::string& password,
                    std::optional<std::string> code = std::nullopt) {
    auto result = elyby_login(user, password, std::move(code), settings::secrets_store());
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
    if (!result) return {};
    const auto* success = std::get_if<ElyBySignedIn>(&*result);
    EXPECT_NE(success, nullptr);
    return success ? success->account : Account{};
  }
};

TEST_F(ElyByLoginTest, EmptyCredentialsSendNothing) {
  for (const auto& [user, password] :
       {std::pair<std::string, std::string>{"   ", "pw"}, std::pair<std::string, std::string>{"user", ""}}) {
    EXPECT_EQ(elyby_login(user, password, std::nullopt, settings::secrets_store()).error(),
              "Введите логин и пароль.");
  }
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(ElyByLoginTest, SignInStoresTheAccountAsTheActiveOne) {
  ASSERT_TRUE(upsert_account("offline", "Steve", "s-uuid", true));
  const Account account = signed_in("  alex@example.org ", " pw ", "  123456 ");
  const auto sent = nlohmann::json::parse(server.last("/auth/authenticate").body);
  EXPECT_EQ(sent["username"], "alex@example.org");
  EXPECT_EQ(sent["password"], " pw :123456");
  EXPECT_EQ(sent["requestUser"], true);
  const std::string client_token = sent["clientToken"];
  EXPECT_EQ(parse_uuid_text(client_token).value(), client_token);
  EXPECT_EQ(client_token[14], '4');
  EXPECT_EQ(secret("ely_by_client_token"), client_token);

  EXPECT_EQ(account.account_type, "ely_by");
  EXPECT_EQ(account.uuid, kUuid);
  EXPECT_TRUE(account.is_active);
  EXPECT_EQ(get_active_account().value()->id, account.id);
  EXPECT_EQ(secret("ely_by_access_token_" + account.id), "signed-in");
  EXPECT_EQ(base::codec::to_json(ElyByLoginResult{ElyBySignedIn{account}}),
            fmt::format(R"({{"status":"success","account":{}}})", base::codec::to_json(account)));

  // Signing in again reuses the client token and the row; a blank code
  // leaves the password alone.
  server.reply("/auth/authenticate", 200,
               refresh_reply("0123456789abcdef0123456789abcdef", "Alex2", "again"));
  const Account again = signed_in("alex@example.org", "pw", "  ");
  EXPECT_EQ(again.id, account.id);
  EXPECT_EQ(again.username, "Alex2");
  const auto resent = nlohmann::json::parse(server.last("/auth/authenticate").body);
  EXPECT_EQ(resent["clientToken"], client_token);
  EXPECT_EQ(resent["password"], "pw");
}

TEST_F(ElyByLoginTest, TwoFactorDemandAndRefusal) {
  server.reply(
      "/auth/authenticate", 401,
      R"({"error":"ForbiddenOperationException","errorMessage":"Account protected with two factor auth."})");
  const auto demand = elyby_login("alex", "pw", std::nullopt, settings::secrets_store());
  ASSERT_TRUE(demand.has_value());
  EXPECT_EQ(base::codec::to_json(*demand), R"({"status":"needs_two_factor"})");
  EXPECT_EQ(get_active_account().value(), std::nullopt);

  server.reply("/auth/authenticate", 401,
               R"({"error":"ForbiddenOperationException","errorMessage":"Invalid credentials."})");
  EXPECT_EQ(elyby_login("alex", "pw", std::nullopt, settings::secrets_store()).error(),
            "Invalid credentials.");
}

TEST_F(ElyByLoginTest, RemovingAnAccountEndsItsSessionAndKeepsOneActive) {
  const Account offline = upsert_account("offline", "Steve", "s-uuid", false).value();
  const Account ely = signed_in("alex", "pw");
  base::log::Capture capture;
  server.reply("/auth/invalidate", 401, "{}");
  ASSERT_TRUE(remove_account(ely.id, settings::secrets_store()).has_value());
  EXPECT_EQ(
      server.last("/auth/invalidate").body,
      fmt::format(R"({{"accessToken":"signed-in","clientToken":"{}"}})", *secret("ely_by_client_token")));
  EXPECT_EQ(secret("ely_by_access_token_" + ely.id), std::nullopt);
  EXPECT_TRUE(secret("ely_by_client_token").has_value());
  EXPECT_EQ(get_active_account().value()->id, offline.id);
  EXPECT_EQ(fetch_account_by_id(ely.id).value(), std::nullopt);

  // An unreachable server is logged and the account goes anyway.
  const Account again = signed_in("alex", "pw");
  ASSERT_TRUE(settings::set_setting("ely_by_server_url", "http://127.0.0.1:1"));
  ASSERT_TRUE(remove_account(again.id, settings::secrets_store()).has_value());
  EXPECT_EQ(fetch_account_by_id(again.id).value(), std::nullopt);
  const auto warned = capture.lines("corvane_lib::auth::elyby");
  ASSERT_EQ(warned.size(), 1U);
  EXPECT_TRUE(
      warned[0].message.starts_with("[ElyBy] Failed to invalidate token server-side (clearing local "
                                    "session anyway): Сетевая ошибка при обращении к Ely.by: "));

  const auto unknown = remove_account("no-such-id", settings::secrets_store());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(unknown.error().text, "Аккаунт не найден: no-such-id");
}

TEST_F(ElyByLoginTest, RemovingAMicrosoftAccountRemovesBothSecrets) {
  const Account account = upsert_account("microsoft", "N", "m-uuid", true).value();
  put_secret("microsoft_refresh_token_" + account.id, "r");
  put_secret("microsoft_account_cache_" + account.id, "c");
  ASSERT_TRUE(remove_account(account.id, settings::secrets_store()).has_value());
  EXPECT_EQ(secret("microsoft_refresh_token_" + account.id), std::nullopt);
  EXPECT_EQ(secret("microsoft_account_cache_" + account.id), std::nullopt);
  EXPECT_EQ(get_active_account().value(), std::nullopt);
  EXPECT_TRUE(server.seen().empty());
}

}  // namespace
}  // namespace corvane::accounts
