// SPDX-License-Identifier: MIT
// The player identity the application's instance host launches a game with,
// chosen by the type of the active account.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/launch_account.hpp"
#include "corvane/accounts/microsoft.hpp"
#include "corvane/accounts/records.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/sign_in_services.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {
namespace {

using corvane::testing::exec_sql;

class LaunchAccountHostTest : public corvane::testing::AuthTest {
 protected:
  static accounts::Account activate(const std::string& type, const std::string& name,
                                    const std::string& uuid) {
    return accounts::upsert_account(type, name, uuid, true).value();
  }

  AppLaunchAccounts host;
};

TEST_F(LaunchAccountHostTest, AccountsWithoutASignInPlayOfflineUnderTheFirstNameGiven) {
  ASSERT_TRUE(settings::set_setting("default_username", "FromSetting"));
  struct Case {
    const char* label;
    const char* type;
    std::optional<std::string> instance_username;
    std::string expected;
  };
  for (const Case& c :
       {Case{"offline account", "offline", std::nullopt, "Alex"},
        Case{"instance over account", "offline", "Steve", "Steve"},
        Case{"unknown type plays offline without its name", "someday", std::nullopt, "FromSetting"}}) {
    exec_sql("DELETE FROM accounts");
    activate(c.type, "Alex", "a-uuid");
    const instances::LaunchAccount account = host.resolve_launch_account(c.instance_username).value();
    EXPECT_EQ(account.username, c.expected) << c.label;
    EXPECT_EQ(account.uuid, accounts::offline_player_uuid(c.expected)) << c.label;
    EXPECT_EQ(host.ensure_authlib_injector().value(), std::nullopt) << c.label;
  }
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(LaunchAccountHostTest, SignedInAccountsPlayAsThemselvesWhateverTheInstanceIsCalled) {
  const accounts::Account microsoft = activate("microsoft", "Notch", "m-uuid");
  put_secret(accounts::microsoft_account_cache_key(microsoft.id),
             accounts::serialize_account_session(
                 {"Notch", "m-uuid", "game-token", accounts::unix_now_secs() + 3600}));
  EXPECT_EQ(host.resolve_launch_account("Steve").value(),
            (instances::LaunchAccount{"Notch", "m-uuid", "game-token"}));
  EXPECT_EQ(host.ensure_authlib_injector().value(), std::nullopt);
  EXPECT_TRUE(server.seen().empty());

  const accounts::Account ely = activate("ely_by", "Alex", "e-uuid");
  put_secret(accounts::ely_access_token_key(ely.id), "stored-token");
  put_secret("ely_by_client_token", "client-token");
  server.reply("/auth/validate", 204, "");
  EXPECT_EQ(host.resolve_launch_account("Steve").value(),
            (instances::LaunchAccount{"Alex", "e-uuid", "stored-token"}));
  EXPECT_EQ(server.paths(), std::vector<std::string>{"/auth/validate"});

  // An Ely.by account also gets the agent pointed at its server.
  std::filesystem::remove_all(base::authlib_injector_dir());
  const std::filesystem::path jar = base::authlib_injector_dir() / "agent.jar";
  corvane::testing::write_file(jar, "cached agent");
  EXPECT_EQ(host.ensure_authlib_injector().value(),
            fmt::format("-javaagent:{}={}/api/authlib-injector", jar.string(), server.base()));
}

TEST_F(LaunchAccountHostTest, ASessionThatCannotBeHadFailsTheLaunchWithAnApiError) {
  for (const auto& [type, message] :
       {std::pair<std::string, std::string>{"microsoft", "Вы не вошли в аккаунт Microsoft."},
        std::pair<std::string, std::string>{"ely_by", "Вы не вошли в аккаунт Ely.by."}}) {
    exec_sql("DELETE FROM accounts");
    activate(type, "Alex", "a-uuid");
    expect_launch_failure(host.resolve_launch_account("Steve"), type, message);
  }
  EXPECT_TRUE(server.seen().empty());
}

}  // namespace
}  // namespace corvane::app
