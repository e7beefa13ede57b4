// SPDX-License-Identifier: MIT
// The inbox store and its announcement, app links of installed apps, and the
// saved client-mod side cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "coop/app_link.hpp"
#include "corvane/base/log.hpp"
#include "data_folder_fixture.hpp"
#include "inbox/inbox.hpp"
#include "lib/app_handle.hpp"

namespace corvane::app {
namespace {

using testing::exec_sql;
using testing::write_file;
namespace fs = std::filesystem;

// Records what reaches the page.
class RecordingApp final : public AppHandle {
 public:
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
    return {};
  }
  platform::shell::MainWindow* main_window() override { return nullptr; }
  void exit(int) override {}
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

class InboxTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exec_sql("DELETE FROM inbox_items");
    set_app_handle(&app);
  }
  void TearDown() override { set_app_handle(nullptr); }

  static InboxItem item(std::string kind, std::string key, std::string title = "") {
    InboxItem out;
    out.kind = std::move(kind);
    out.item_key = std::move(key);
    if (!title.empty()) out.title = std::move(title);
    return out;
  }
  static std::int64_t count(std::string_view where) {
    auto conn = db::get_pooled_conn();
    return (*conn)
        ->query_value<std::int64_t>("SELECT COUNT(*) FROM inbox_items WHERE " + std::string(where))
        .value()
        .value_or(-1);
  }
  RecordingApp app;
};

TEST_F(InboxTest, PushingAKeyAgainReopensTheSameItemAndAnnouncesIt) {
  auto first = push_inbox_item(item("note", "note:a", "One"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id.size(), 36u);
  EXPECT_FALSE(first->actionable);
  exec_sql("UPDATE inbox_items SET read = 1, resolution = 'done', created_at = 'then'");

  auto changed = item("note", "note:a", "Two");
  changed.data = {{"action", "open"}};
  auto second = push_inbox_item(changed);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->created_at, "then");
  EXPECT_EQ(second->title, "Two");
  EXPECT_FALSE(second->read);
  EXPECT_FALSE(second->resolution);
  EXPECT_EQ(second->data, (nlohmann::json{{"action", "open"}}));
  EXPECT_EQ(count("1"), 1);

  ASSERT_EQ(app.events.size(), 2u);
  EXPECT_EQ(app.events[1].first, "inbox-changed");
  EXPECT_EQ(app.events[1].second["type"], "upsert");
  EXPECT_EQ(app.events[1].second["item"]["key"], "note:a");
  EXPECT_EQ(app.events[1].second["item"]["id"], first->id);
}

TEST_F(InboxTest, FriendRequestsStopAtFiftyOpen) {
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(push_inbox_item(item("friend_request", fmt::format("fr:{}", i))));
  exec_sql(
      "UPDATE inbox_items SET resolution = 'accepted' WHERE item_key = 'fr:0'");  // answered: not counted
  ASSERT_TRUE(push_inbox_item(item("friend_request", "fr:49")));
  ASSERT_TRUE(push_inbox_item(item("friend_request", "fr:50")));
  EXPECT_EQ(count("resolution IS NULL"), 50);
  app.events.clear();

  base::log::Capture logs;
  EXPECT_FALSE(push_inbox_item(item("friend_request", "fr:51")));
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(logs.contains(base::log::Level::Warn, "Too many open friend requests — fr:51 dropped"));
  // A known key is never refused, and comes back open.
  auto again = push_inbox_item(item("friend_request", "fr:0"));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->actionable);
  EXPECT_FALSE(again->resolution);
}

TEST_F(InboxTest, PruningKeepsTheNewestSettledItemsAndEveryOpenOne) {
  exec_sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO inbox_items (id, kind, item_key, actionable, created_at, updated_at) "
      "SELECT 'id' || i, 'note', 'old:' || i, 0, 't', printf('2000-01-01T00:00:%03d+00:00', i) FROM n;"
      "INSERT INTO inbox_items (id, kind, item_key, actionable, created_at, updated_at) "
      "VALUES ('open', 'friend_request', 'friend_request:x', 1, 't', '1999-01-01T00:00:00+00:00');");
  ASSERT_TRUE(push_inbox_item(item("note", "note:new")));
  EXPECT_EQ(count("NOT (actionable = 1 AND resolution IS NULL)"), 300);
  EXPECT_EQ(count("item_key = 'old:1'"), 0);
  EXPECT_EQ(count("item_key = 'old:2'"), 1);
  EXPECT_EQ(count("id = 'open'"), 1);
}

TEST_F(InboxTest, UnknownKindsReadAsNotes) {
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(
      (*conn)->execute("INSERT INTO inbox_items (id, kind, item_key, data, created_at, updated_at) "
                       "VALUES ('x', 'mystery', 'k', '{}', 't', 't')"));
  auto stored = insert_inbox_item(**conn, item("mystery", "k"));
  ASSERT_TRUE(stored.has_value()) << stored.error().display();
  ASSERT_TRUE(*stored);
  EXPECT_EQ((*stored)->kind, "note");
  EXPECT_EQ((*stored)->id, "x");
}

TEST_F(InboxTest, NothingIsAnnouncedBeforeTheApplicationIsSetUp) {
  set_app_handle(nullptr);
  EXPECT_TRUE(push_inbox_item(item("note", "note:quiet")));
  EXPECT_TRUE(app.events.empty());
}

TEST(AppLinks, GivenOnlyWhenTheAppIsInstalled) {
  std::string asked;
  auto installed = app_link_if_installed("https://t.me/corvane", [&](std::string_view scheme) {
    asked = scheme;
    return true;
  });
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->url, "tg://resolve?domain=corvane");
  EXPECT_EQ(installed->app_name, "Telegram");
  EXPECT_EQ(asked, "tg");
  EXPECT_FALSE(app_link_if_installed("https://t.me/corvane", [](std::string_view) { return false; }));
  EXPECT_FALSE(app_link_if_installed("https://t.me/corvane", [](std::string_view) -> bool {
    throw std::runtime_error("registry unreadable");
  }));
  bool checked = false;
  EXPECT_FALSE(
      app_link_if_installed("https://example.com/x", [&](std::string_view) { return checked = true; }));
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace corvane::app
