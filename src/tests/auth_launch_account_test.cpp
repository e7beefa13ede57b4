// SPDX-License-Identifier: MIT
// The account store and the identity a launch plays as.
#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/launch_account.hpp"
#include "corvane/settings/store.hpp"
#include "data_folder_fixture.hpp"
#include "instances/roles.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::app {
namespace {

using testing::exec_sql;

class AccountsTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exec_sql("DELETE FROM accounts; DELETE FROM settings WHERE key = 'default_username';");
  }

  AppLaunchAccounts host;
};

TEST(OfflinePlayerUuid, IsTheNameBasedUuidOfTheOfflineName) {
  struct Case {
    std::string name;
    std::string uuid;
  };
  for (const Case& c : {Case{"Player", "ee0d2e4d-10dd-5460-bc2c-fe08cea5464a"},
                        Case{"Steve", "cd178d0a-6d02-54a8-ac9f-4defcf3d7536"},
                        Case{"", "0d3c42eb-92d2-53e8-8dbc-7fddc99053f9"},
                        Case{"Игрок", "c1319176-7c1d-5303-be3a-ecb26c6ece96"}}) {
    EXPECT_EQ(auth::offline_player_uuid(c.name), c.uuid) << c.name;
  }
}

TEST_F(AccountsTest, UpsertFindsTheRowByTypeAndUuidAndKeepsOneActive) {
  EXPECT_EQ(auth::get_active_account().value(), std::nullopt);
  const auth::Account steve = auth::upsert_account("offline", "Steve", "u-1", false).value();
  EXPECT_EQ(steve.id.size(), 36U);  // a version-4 UUID
  EXPECT_EQ(steve.id[14], '4');
  EXPECT_FALSE(steve.is_active);
  EXPECT_EQ(steve.last_used_at, steve.added_at);
  EXPECT_EQ(auth::get_active_account().value(), std::nullopt);

  // Same type and UUID: the row is renamed and made active, not duplicated.
  const auth::Account renamed = auth::upsert_account("offline", "Steve2", "u-1", true).value();
  EXPECT_EQ(renamed.id, steve.id);
  EXPECT_EQ(renamed.username, "Steve2");
  EXPECT_TRUE(renamed.is_active);
  EXPECT_EQ(auth::get_active_account().value(), renamed);

  // The same UUID under another type is another account; activating it
  // leaves exactly one active row.
  const auth::Account other = auth::upsert_account("ely_by", "Alex", "u-1", true).value();
  EXPECT_NE(other.id, steve.id);
  EXPECT_EQ(auth::get_active_account().value()->id, other.id);
}

TEST_F(AccountsTest, OfflineIdentityTakesTheFirstNameGiven) {
  struct Case {
    const char* label;
    std::optional<std::string> instance_username;
    std::optional<std::string> active_offline;
    std::optional<std::string> default_username;
    std::string expected;
  };
  for (const Case& c : {
           Case{"nothing at all", std::nullopt, std::nullopt, std::nullopt, "Player"},
           Case{"setting", std::nullopt, std::nullopt, "FromSetting", "FromSetting"},
           Case{"account over setting", std::nullopt, "Alex", "FromSetting", "Alex"},
           Case{"instance over account", "Steve", "Alex", "FromSetting", "Steve"},
           Case{"empty instance name is kept", "", "Alex", std::nullopt, ""},
       }) {
    SetUp();
    if (c.active_offline) {
      ASSERT_TRUE(auth::upsert_account("offline", *c.active_offline, "a-uuid", true));
    }
    if (c.default_username) {
      ASSERT_TRUE(settings::set_setting("default_username", *c.default_username));
    }
    const instances::LaunchAccount account = host.resolve_launch_account(c.instance_username).value();
    const std::string uuid = auth::offline_player_uuid(c.expected);
    std::string token = uuid;
    std::erase(token, '-');
    EXPECT_EQ(account, (instances::LaunchAccount{c.expected, uuid, token})) << c.label;
    EXPECT_EQ(token.size(), 32U);
    EXPECT_EQ(host.ensure_authlib_injector().value(), std::nullopt) << c.label;
  }
}

TEST_F(AccountsTest, UnknownAccountTypePlaysOfflineWithoutItsName) {
  ASSERT_TRUE(auth::upsert_account("someday", "Ghost", "g-uuid", true));
  ASSERT_TRUE(settings::set_setting("default_username", "FromSetting"));
  EXPECT_EQ(host.resolve_launch_account(std::nullopt).value().username, "FromSetting");
}

}  // namespace
}  // namespace corvane::app
