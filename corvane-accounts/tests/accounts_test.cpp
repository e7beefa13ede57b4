// SPDX-License-Identifier: MIT
// The accounts store, the account commands as the page reaches them, and the
// carrying over of the single account of older versions.
#include "corvane/accounts/accounts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>

#include "corvane/accounts/commands.hpp"
#include "corvane/accounts/launch_account.hpp"
#include "corvane/accounts/legacy_accounts.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/sign_in_services.hpp"

namespace corvane::accounts {
namespace {

using base::command::Answer;
using corvane::testing::AuthTest;
using corvane::testing::exec_sql;

constexpr std::array kLegacyKeys = {"microsoft_account_cache", "microsoft_refresh_token", "ely_by_username",
                                    "ely_by_uuid", "ely_by_access_token"};

class AccountStoreTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    exec_sql("DELETE FROM settings WHERE key = 'auth_type';");
    for (const char* key : kLegacyKeys) settings::secrets_store().remove_secret(key);
  }

  // Calls a command of the library's rows as the dispatcher hands it over,
  // and waits for its answer.
  static Answer call(const std::string& name, nlohmann::json args) {
    const auto rows = command_rows();
    const auto row = std::ranges::find(rows, name, &base::command::CommandRow::name);
    EXPECT_NE(row, rows.end()) << name;
    if (row == rows.end()) return {};
    std::promise<Answer> answered;
    auto channel = std::make_shared<base::command::AnswerChannel>([&](Answer a) { answered.set_value(a); });
    row->handler(base::command::CommandCall{name, std::move(args), "main", channel});
    return answered.get_future().get();
  }

  static std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    const std::vector<Account> accounts = fetch_all_accounts().value();
    for (const Account& account : accounts) names.push_back(account.username);
    return names;
  }

  static int active_rows() {
    auto conn = db::get_pooled_conn();
    return static_cast<int>(
        (*conn)->query_value<std::int64_t>("SELECT COUNT(*) FROM accounts WHERE is_active = 1")->value_or(0));
  }

  // Stamps the times of a row so the order does not depend on the clock.
  static void stamp(const Account& account, const std::string& added, const std::string& used) {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE((*conn)->execute("UPDATE accounts SET added_at = ?2, last_used_at = ?3 WHERE id = ?1",
                                 account.id, added, used));
  }
};

TEST_F(AccountStoreTest, ListsTheActiveAccountFirstThenByLastUseThenByAddition) {
  EXPECT_EQ(call("list_accounts", nlohmann::json::object()).json, "[]");
  const Account a = upsert_account("offline", "A", "a", false).value();
  const Account b = upsert_account("offline", "B", "b", false).value();
  const Account c = upsert_account("offline", "C", "c", false).value();
  const Account d = upsert_account("offline", "D", "d", false).value();
  stamp(a, "2025-01-02T00:00:00+00:00", "2025-03-01T00:00:00+00:00");
  stamp(b, "2025-01-01T00:00:00+00:00", "2025-03-01T00:00:00+00:00");
  stamp(c, "2025-01-01T00:00:00+00:00", "2025-04-01T00:00:00+00:00");
  stamp(d, "2025-01-01T00:00:00+00:00", "2025-01-01T00:00:00+00:00");
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"C", "B", "A", "D"}));

  ASSERT_TRUE(activate_account(d.id));
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"D", "C", "B", "A"}));

  const Answer listed = call("list_accounts", nlohmann::json::object());
  ASSERT_TRUE(listed.ok);
  const nlohmann::json page = nlohmann::json::parse(listed.json);
  ASSERT_EQ(page.size(), 4U);
  EXPECT_EQ(page[0]["id"], d.id);
  EXPECT_EQ(page[0]["is_active"], true);
  EXPECT_EQ(page[3]["username"], "A");
}

TEST(AccountJson, HasSnakeCaseKeysInOrderAndNullForNoLastUse) {
  const Account account{"i", "offline", "Steve", "u", false, "2025-03-01T10:15:30.123+00:00", {}};
  EXPECT_EQ(base::codec::to_json(account),
            R"({"id":"i","account_type":"offline","username":"Steve","uuid":"u","is_active":false,)"
            R"("added_at":"2025-03-01T10:15:30.123+00:00","last_used_at":null})");
}

TEST_F(AccountStoreTest, UpsertKeepsTheIdentityRowAndAtMostOneActive) {
  const Account first = upsert_account("microsoft", "Old", "m-1", true).value();
  const Account offline = upsert_account("offline", "Steve", "s-1", false).value();
  EXPECT_EQ(active_rows(), 1);
  EXPECT_EQ(get_active_account().value()->id, first.id);

  const Account again = upsert_account("microsoft", "New", "m-1", false).value();
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.added_at, first.added_at);
  EXPECT_EQ(again.username, "New");
  EXPECT_TRUE(again.is_active);
  EXPECT_GE(*again.last_used_at, *first.last_used_at);
  EXPECT_EQ(fetch_account_by_identity("microsoft", "m-1").value(), again);
  EXPECT_EQ(fetch_account_by_identity("offline", "m-1").value(), std::nullopt);

  EXPECT_TRUE(upsert_account("offline", "Steve", "s-1", true).value().is_active);
  EXPECT_EQ(active_rows(), 1);
  EXPECT_EQ(get_active_account().value()->id, offline.id);

  ASSERT_TRUE(update_account_identity(offline.id, "Renamed", "s-2"));
  EXPECT_EQ(fetch_account_by_identity("offline", "s-2").value()->username, "Renamed");
  EXPECT_TRUE(update_account_identity("no-such-id", "X", "x"));
}

TEST_F(AccountStoreTest, ActivatingAnUnknownIdKeepsTheActiveAccount) {
  const Account active = upsert_account("offline", "Steve", "s-1", true).value();
  const Account other = upsert_account("offline", "Alex", "a-1", false).value();
  const Answer refused = call("set_active_account", {{"accountId", "gone"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.json.find("Аккаунт не найден: gone"), std::string::npos) << refused.json;
  const auto direct = activate_account("gone");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(direct.error().text, "Аккаунт не найден: gone");
  EXPECT_EQ(get_active_account().value()->id, active.id);

  const Answer switched = call("set_active_account", {{"accountId", other.id}});
  EXPECT_TRUE(switched.ok);
  EXPECT_EQ(switched.json, "null");
  const Account now_active = get_active_account().value().value();
  EXPECT_EQ(now_active.id, other.id);
  EXPECT_GE(*now_active.last_used_at, *other.last_used_at);
  EXPECT_EQ(active_rows(), 1);
}

TEST_F(AccountStoreTest, RemovingTheActiveAccountActivatesTheMostRecentlyUsedOne) {
  const Account gone = upsert_account("microsoft", "M", "m-1", true).value();
  const Account older = upsert_account("offline", "Older", "o-1", false).value();
  const Account recent = upsert_account("offline", "Recent", "r-1", false).value();
  const Account tie = upsert_account("offline", "Tie", "t-1", false).value();
  stamp(older, "2025-01-01T00:00:00+00:00", "2025-02-01T00:00:00+00:00");
  stamp(recent, "2025-01-02T00:00:00+00:00", "2025-03-01T00:00:00+00:00");
  stamp(tie, "2025-01-03T00:00:00+00:00", "2025-03-01T00:00:00+00:00");
  put_secret("microsoft_refresh_token_" + gone.id, "r");
  put_secret("microsoft_account_cache_" + gone.id, "c");
  put_secret("ely_by_client_token", "installation-wide");

  ASSERT_TRUE(delete_account(fetch_account_by_id(gone.id)->value(), settings::secrets_store()));
  EXPECT_EQ(secret("microsoft_refresh_token_" + gone.id), std::nullopt);
  EXPECT_EQ(secret("microsoft_account_cache_" + gone.id), std::nullopt);
  EXPECT_EQ(secret("ely_by_client_token"), "installation-wide");
  // Same last use: the one added first wins.
  EXPECT_EQ(get_active_account().value()->id, recent.id);

  // An inactive account goes without touching the active one.
  ASSERT_TRUE(delete_account(fetch_account_by_id(tie.id)->value(), settings::secrets_store()));
  EXPECT_EQ(get_active_account().value()->id, recent.id);

  ASSERT_TRUE(delete_account(fetch_account_by_id(recent.id)->value(), settings::secrets_store()));
  EXPECT_EQ(get_active_account().value()->id, older.id);
  ASSERT_TRUE(delete_account(fetch_account_by_id(older.id)->value(), settings::secrets_store()));
  EXPECT_EQ(get_active_account().value(), std::nullopt);
  EXPECT_TRUE(fetch_all_accounts().value().empty());
}

TEST_F(AccountStoreTest, AddOfflineAccountRefusesABlankName) {
  for (const char* blank : {"", "   ", "\t\n", "\u3000\u00a0"}) {
    const Answer refused = call("add_offline_account", {{"username", blank}});
    EXPECT_FALSE(refused.ok) << blank;
    EXPECT_NE(refused.json.find("Имя игрока не может быть пустым"), std::string::npos) << refused.json;
    const auto direct = add_offline_account(blank);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().code(), "INVALID_CONFIG");
    EXPECT_EQ(direct.error().text, "Имя игрока не может быть пустым");
  }
  EXPECT_TRUE(fetch_all_accounts().value().empty());
  EXPECT_FALSE(call("add_offline_account", nlohmann::json::object()).ok);
}

TEST_F(AccountStoreTest, AddOfflineAccountTrimsReusesAndActivates) {
  ASSERT_TRUE(upsert_account("microsoft", "M", "m-1", true));
  const Answer added = call("add_offline_account", {{"username", "  Steve \u3000"}});
  ASSERT_TRUE(added.ok) << added.json;
  const Account steve = get_active_account().value().value();
  EXPECT_EQ(added.json, base::codec::to_json(steve));
  EXPECT_EQ(steve.username, "Steve");
  EXPECT_EQ(steve.uuid, offline_player_uuid("Steve"));
  EXPECT_EQ(active_rows(), 1);

  const Account again = add_offline_account("Steve").value();
  EXPECT_EQ(again.id, steve.id);
  EXPECT_EQ(again.added_at, steve.added_at);

  const Account other_case = add_offline_account("steve").value();
  EXPECT_NE(other_case.id, steve.id);
  EXPECT_NE(other_case.uuid, steve.uuid);
  EXPECT_EQ(fetch_all_accounts().value().size(), 3U);
}

// Every secret a migration may read or write, for comparing runs.
std::map<std::string, std::optional<std::string>> secrets_of(const std::vector<Account>& accounts) {
  std::map<std::string, std::optional<std::string>> out;
  std::vector<std::string> keys(kLegacyKeys.begin(), kLegacyKeys.end());
  for (const Account& account : accounts) {
    for (const std::string& key : account_secret_keys(account)) keys.push_back(key);
  }
  for (const std::string& key : keys) out[key] = AuthTest::secret(key);
  return out;
}

TEST_F(AccountStoreTest, MigrationCarriesTheOldAccountsOverOnce) {
  struct Case {
    std::string label;
    std::optional<std::string> auth_type;
    std::optional<std::string> default_username;
    std::map<std::string, std::string> old_secrets;
    std::vector<std::string> accounts;  // "type:name", sorted
    std::string active_type;
    std::vector<std::string> kept;  // old keys still stored afterwards
  };
  const std::string cache = R"({"username":"Notch","uuid":"m-uuid","access_token":"t","expires_at":1})";
  const std::vector<Case> cases = {
      {"first start", {}, {}, {}, {"offline:Player"}, "offline", {}},
      {"blank old name", {}, "   ", {}, {"offline:Player"}, "offline", {}},
      {"microsoft chosen",
       "microsoft",
       " Steve ",
       {{"microsoft_account_cache", cache}, {"microsoft_refresh_token", "refresh"}},
       {"microsoft:Notch", "offline:Steve"},
       "microsoft",
       {}},
      {"microsoft first of the list",
       "offline",
       {},
       {{"microsoft_account_cache", cache}},
       {"microsoft:Notch"},
       "microsoft",
       {}},
      {"unreadable cache",
       "microsoft",
       {},
       {{"microsoft_account_cache", "not json"}, {"ely_by_username", "Alex"}},
       {"offline:Player"},
       "offline",
       {"microsoft_account_cache", "ely_by_username"}},
      {"ely.by",
       "ely_by",
       "Steve",
       {{"ely_by_username", "Alex"}, {"ely_by_uuid", "e-uuid"}, {"ely_by_access_token", "token"}},
       {"ely_by:Alex", "offline:Steve"},
       "ely_by",
       {}},
  };
  for (const Case& c : cases) {
    exec_sql("DELETE FROM accounts; DELETE FROM settings WHERE key IN ('auth_type', 'default_username');");
    for (const char* key : kLegacyKeys) settings::secrets_store().remove_secret(key);
    if (c.auth_type) {
      ASSERT_TRUE(settings::set_setting("auth_type", *c.auth_type));
    }
    if (c.default_username) {
      ASSERT_TRUE(settings::set_setting("default_username", *c.default_username));
    }
    for (const auto& [key, value] : c.old_secrets) put_secret(key, value);

    base::log::Capture capture;
    ASSERT_TRUE(migrate_legacy_accounts(settings::secrets_store())) << c.label;
    const std::vector<Account> accounts = fetch_all_accounts().value();
    std::vector<std::string> found;
    for (const Account& account : accounts) found.push_back(account.account_type + ":" + account.username);
    std::ranges::sort(found);
    EXPECT_EQ(found, c.accounts) << c.label;
    ASSERT_EQ(active_rows(), 1) << c.label;
    const Account active = get_active_account().value().value();
    EXPECT_EQ(active.account_type, c.active_type) << c.label;
    EXPECT_EQ(capture.lines("corvane_lib::auth::accounts").back().message,
              fmt::format("[accounts] Перенесён аккаунт старой схемы ({} шт.), активен {}", accounts.size(),
                          active.id))
        << c.label;

    for (const Account& account : accounts) {
      if (account.account_type == "offline") {
        EXPECT_EQ(account.uuid, offline_player_uuid(account.username));
      }
      if (account.account_type == "microsoft" && c.kept.empty()) {
        EXPECT_EQ(secret("microsoft_account_cache_" + account.id), cache) << c.label;
        const auto refresh = c.old_secrets.find("microsoft_refresh_token");
        EXPECT_EQ(secret("microsoft_refresh_token_" + account.id),
                  refresh == c.old_secrets.end() ? std::nullopt : std::optional(refresh->second))
            << c.label;
      }
      if (account.account_type == "ely_by") {
        EXPECT_EQ(account.uuid, "e-uuid");
        EXPECT_EQ(secret("ely_by_access_token_" + account.id), "token") << c.label;
      }
    }
    for (const char* key : kLegacyKeys) {
      EXPECT_EQ(secret(key).has_value(), std::ranges::find(c.kept, key) != c.kept.end()) << c.label << key;
    }

    // A second run finds the table filled: nothing changes and nothing is logged.
    const auto secrets_before = secrets_of(accounts);
    base::log::Capture second;
    ASSERT_TRUE(migrate_legacy_accounts(settings::secrets_store())) << c.label;
    EXPECT_EQ(fetch_all_accounts().value(), accounts) << c.label;
    EXPECT_EQ(secrets_of(accounts), secrets_before) << c.label;
    EXPECT_TRUE(second.lines("corvane_lib::auth::accounts").empty()) << c.label;
  }
}

TEST_F(AccountStoreTest, MigrationRunsAgainOnceEveryAccountIsRemoved) {
  ASSERT_TRUE(settings::set_setting("default_username", "Steve"));
  ASSERT_TRUE(migrate_legacy_accounts(settings::secrets_store()));
  const Account first = get_active_account().value().value();
  ASSERT_TRUE(delete_account(first, settings::secrets_store()));
  ASSERT_TRUE(migrate_legacy_accounts(settings::secrets_store()));
  const Account again = get_active_account().value().value();
  EXPECT_EQ(again.username, "Steve");
  EXPECT_NE(again.id, first.id);
}

TEST_F(AccountStoreTest, AnUnreadableCacheIsLoggedAndLeftInPlace) {
  put_secret("microsoft_account_cache", "{broken");
  base::log::Capture capture;
  ASSERT_TRUE(migrate_legacy_accounts(settings::secrets_store()));
  const auto lines = capture.lines("corvane_lib::auth::accounts");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().message, "[accounts] Старый microsoft_account_cache нечитаем — пропущен");
  EXPECT_EQ(secret("microsoft_account_cache"), "{broken");
}

}  // namespace
}  // namespace corvane::accounts
