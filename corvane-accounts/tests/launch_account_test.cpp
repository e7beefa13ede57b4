// SPDX-License-Identifier: MIT
// The account store and the identity a launch plays as.
#include "corvane/accounts/launch_account.hpp"

#include <gtest/gtest.h>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/authlib.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::accounts {
namespace {

using corvane::testing::exec_sql;

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM accounts; DELETE FROM settings WHERE key = 'default_username';");
  }

  // The identity an offline launch gets next to the active account.
  static instances::LaunchAccount offline_launch(std::optional<std::string> instance_username) {
    return offline_launch_account(std::move(instance_username), get_active_account().value()).value();
  }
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
    EXPECT_EQ(offline_player_uuid(c.name), c.uuid) << c.name;
  }
}

TEST_F(AccountsTest, UpsertFindsTheRowByTypeAndUuidAndKeepsOneActive) {
  EXPECT_EQ(get_active_account().value(), std::nullopt);
  const Account steve = upsert_account("offline", "Steve", "u-1", false).value();
  EXPECT_EQ(steve.id.size(), 36U);  // a version-4 UUID
  EXPECT_EQ(steve.id[14], '4');
  EXPECT_FALSE(steve.is_active);
  EXPECT_EQ(steve.last_used_at, steve.added_at);
  EXPECT_EQ(get_active_account().value(), std::nullopt);

  // Same type and UUID: the row is renamed and made active, not duplicated.
  const Account renamed = upsert_account("offline", "Steve2", "u-1", true).value();
  EXPECT_EQ(renamed.id, steve.id);
  EXPECT_EQ(renamed.username, "Steve2");
  EXPECT_TRUE(renamed.is_active);
  EXPECT_EQ(get_active_account().value(), renamed);

  // The same UUID under another type is another account; activating it
  // leaves exactly one active row.
  const Account other = upsert_account("ely_by", "Alex", "u-1", true).value();
  EXPECT_NE(other.id, steve.id);
  EXPECT_EQ(get_active_account().value()->id, other.id);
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
      ASSERT_TRUE(upsert_account("offline", *c.active_offline, "a-uuid", true));
    }
    if (c.default_username) {
      ASSERT_TRUE(settings::set_setting("default_username", *c.default_username));
    }
    const instances::LaunchAccount account = offline_launch(c.instance_username);
    const std::string uuid = offline_player_uuid(c.expected);
    std::string token = uuid;
    std::erase(token, '-');
    EXPECT_EQ(account, (instances::LaunchAccount{c.expected, uuid, token})) << c.label;
    EXPECT_EQ(token.size(), 32U);
    EXPECT_EQ(authlib_injector_jvm_arg().value(), std::nullopt) << c.label;
  }
}

TEST_F(AccountsTest, UnknownAccountTypePlaysOfflineWithoutItsName) {
  ASSERT_TRUE(upsert_account("someday", "Ghost", "g-uuid", true));
  ASSERT_TRUE(settings::set_setting("default_username", "FromSetting"));
  EXPECT_EQ(offline_launch(std::nullopt).username, "FromSetting");
}

}  // namespace
}  // namespace corvane::accounts
