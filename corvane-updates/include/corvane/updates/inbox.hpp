// SPDX-License-Identifier: MIT
// The inbox store: items that wait for an answer (friend and build requests)
// and notes of what happened while nobody looked. Every stored change is
// announced to the page as "inbox-changed".
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/updates/launch_request.hpp"

namespace corvane::updates {

// One `inbox_items` row. `key` on the wire is the column `item_key`.
struct InboxItem {
  std::string id;
  std::string kind;
  std::string item_key;
  std::optional<std::string> peer_id;
  std::optional<std::string> peer_nickname;
  std::optional<std::string> subject;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> tone;
  nlohmann::json data = nlohmann::json::object();
  bool actionable = false;
  bool read = false;
  std::optional<std::string> resolution;
  std::string created_at;
  std::string updated_at;
};
CORVANE_RECORD(InboxItem, "InboxItem", field(&InboxItem::id, "id"), field(&InboxItem::kind, "kind"),
               field(&InboxItem::item_key, "key"), field(&InboxItem::peer_id, "peer_id"),
               field(&InboxItem::peer_nickname, "peer_nickname"), field(&InboxItem::subject, "subject"),
               field(&InboxItem::title, "title"), field(&InboxItem::body, "body"),
               field(&InboxItem::tone, "tone"), field(&InboxItem::data, "data"),
               field(&InboxItem::actionable, "actionable"), field(&InboxItem::read, "read"),
               field(&InboxItem::resolution, "resolution"), field(&InboxItem::created_at, "created_at"),
               field(&InboxItem::updated_at, "updated_at"))

// The payload of "inbox-changed", tagged by `type`.
struct InboxUpsert {
  InboxItem item;
};
CORVANE_RECORD(InboxUpsert, "InboxUpsert", field(&InboxUpsert::item, "item"))
struct InboxRemoved {
  std::vector<std::string> ids;
};
CORVANE_RECORD(InboxRemoved, "InboxRemoved", field(&InboxRemoved::ids, "ids"))
// No ids: every item was read.
struct InboxRead {
  std::optional<std::vector<std::string>> ids;
};
CORVANE_RECORD(InboxRead, "InboxRead", field(&InboxRead::ids, "ids"))
struct InboxChange : std::variant<InboxUpsert, InboxRemoved, InboxRead> {
  using variant::variant;
};
CORVANE_VARIANT(InboxChange, "InboxChange", internal("type"), alt("upsert", "Upsert"),
                alt("removed", "Removed"), alt("read", "Read"))

// Open friend requests beyond which new ones are dropped.
inline constexpr std::int64_t kMaxOpenFriendRequests = 50;
// Settled items kept; older ones are pruned by every store.
inline constexpr std::int64_t kKeptClosedItems = 300;

// Stores the content of `item` under its key: a new key gets a fresh id and
// both times; a known key keeps its id and creation time and is reopened
// (unread, unanswered). The store decides `actionable` from the kind; the
// item's own id, times, read flag and resolution are not taken. Answers the
// stored item as read back, or none when a new friend request is dropped
// because too many are open.
base::Result<std::optional<InboxItem>> insert_inbox_item(db::Connection& conn, const InboxItem& item);

// Sends "inbox-changed"; nothing happens before the application hands over
// its sink.
void emit_inbox_changed(const InboxChange& change);

// A note's notification target with its id cut to its first 128 characters,
// so a note never carries an unbounded id into the stored item.
Target cap_note_target(Target target);

// Stores an item and announces it; a failure is logged and answers none.
std::optional<InboxItem> push_inbox_item(InboxItem item);

}  // namespace corvane::updates
