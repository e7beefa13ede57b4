// SPDX-License-Identifier: MIT
#include "corvane/updates/inbox.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/updates/events.hpp"

namespace corvane::updates {
namespace {

using corvane::testing::exec_sql;

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(NoteTarget, IdsAreCutToTheirFirst128Characters) {
  struct Case {
    std::string id;
    std::string kept;
  };
  const Case cases[] = {
      {repeat("a", 200), repeat("a", 128)},
      {repeat("a", 128), repeat("a", 128)},
      {"", ""},
      {repeat("ж", 128), repeat("ж", 128)},  // 256 bytes, 128 characters
      {repeat("ж", 129), repeat("ж", 128)},
      {repeat("a", 127) + "🙂🙂", repeat("a", 127) + "🙂"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<TargetInstance>(cap_note_target(TargetInstance{c.id})).instance_id, c.kept);
    EXPECT_EQ(std::get<TargetCoopRoom>(cap_note_target(TargetCoopRoom{c.id})).session_id, c.kept);
  }
  for (const Target& plain : {Target{TargetWindow{}}, Target{TargetInbox{}}, Target{TargetTransfers{}}}) {
    EXPECT_EQ(cap_note_target(plain).index(), plain.index());
  }
}

// Records what reaches the page.
class PageEvents final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(name), nlohmann::json::parse(payload_json));
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

class InboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM inbox_items");
    init(&page);
  }
  void TearDown() override { init(nullptr); }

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
  PageEvents page;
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

  ASSERT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.events[1].first, "inbox-changed");
  EXPECT_EQ(page.events[1].second["type"], "upsert");
  EXPECT_EQ(page.events[1].second["item"]["key"], "note:a");
  EXPECT_EQ(page.events[1].second["item"]["id"], first->id);
  // The page reads the same JSON value as when the payload was built as one.
  EXPECT_EQ(page.events[1].second, base::codec::to_value(InboxChange{InboxUpsert{*second}}));
}

TEST_F(InboxTest, FriendRequestsStopAtFiftyOpen) {
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(push_inbox_item(item("friend_request", fmt::format("fr:{}", i))));
  exec_sql(
      "UPDATE inbox_items SET resolution = 'accepted' WHERE item_key = 'fr:0'");  // answered: not counted
  ASSERT_TRUE(push_inbox_item(item("friend_request", "fr:49")));
  ASSERT_TRUE(push_inbox_item(item("friend_request", "fr:50")));
  EXPECT_EQ(count("resolution IS NULL"), 50);
  page.events.clear();

  base::log::Capture logs;
  EXPECT_FALSE(push_inbox_item(item("friend_request", "fr:51")));
  EXPECT_TRUE(page.events.empty());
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
  init(nullptr);
  EXPECT_TRUE(push_inbox_item(item("note", "note:quiet")));
  EXPECT_TRUE(page.events.empty());
}

}  // namespace
}  // namespace corvane::updates
