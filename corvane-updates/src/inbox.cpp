// SPDX-License-Identifier: MIT
#include "corvane/updates/inbox.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/updates/events.hpp"
#include "sink.hpp"

namespace corvane::updates {
namespace {

using base::Result;
constexpr std::string_view kTarget = "corvane_lib::inbox";
constexpr std::string_view kFriendRequest = "friend_request";
constexpr std::array<std::string_view, 5> kKnownKinds = {kFriendRequest, "unpublished_request",
                                                         "missed_request", "friend_added", "friend_declined"};

constexpr std::string_view kSelectItem =
    "SELECT id, kind, item_key, peer_id, peer_nickname, subject, title, body, tone, data, actionable, read, "
    "resolution, created_at, updated_at FROM inbox_items WHERE item_key = ?1";

constexpr std::size_t kMaxTargetIdChars = 128;

// The first `max_chars` characters of a UTF-8 text (the whole text when it
// has no more).
std::string first_chars(std::string text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == max_chars) {
      text.resize(i);
      break;
    }
  }
  return text;
}

bool is_actionable(std::string_view kind) { return kind == kFriendRequest || kind == "unpublished_request"; }

Result<InboxItem> read_item(const db::Row& row) {
  InboxItem item;
  std::string data;
  if (auto ok = row.read(item.id, item.kind, item.item_key, item.peer_id, item.peer_nickname, item.subject,
                         item.title, item.body, item.tone, data, item.actionable, item.read, item.resolution,
                         item.created_at, item.updated_at);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  // Kinds this program does not know read as notes, and data that is not
  // JSON as an empty object, so one odd row never hides the inbox.
  if (std::find(kKnownKinds.begin(), kKnownKinds.end(), item.kind) == kKnownKinds.end()) item.kind = "note";
  auto parsed = base::codec::from_json<nlohmann::json>(data);
  item.data = parsed ? std::move(*parsed) : nlohmann::json::object();
  return item;
}

Result<std::optional<InboxItem>> item_by_key(db::Connection& conn, const std::string& key) {
  return conn.query_optional(kSelectItem, read_item, key);
}

}  // namespace

Result<std::optional<InboxItem>> insert_inbox_item(db::Connection& conn, const InboxItem& item) {
  auto known = conn.query_value<std::string>("SELECT id FROM inbox_items WHERE item_key = ?1", item.item_key);
  if (!known) return std::unexpected(std::move(known.error()));
  if (!*known && item.kind == kFriendRequest) {
    auto open = conn.query_value<std::int64_t>(
        "SELECT COUNT(*) FROM inbox_items WHERE kind = ?1 AND resolution IS NULL", kFriendRequest);
    if (!open) return std::unexpected(std::move(open.error()));
    if (open->value_or(0) >= kMaxOpenFriendRequests) {
      base::log::warn(kTarget, "Too many open friend requests — {} dropped", item.item_key);
      return std::optional<InboxItem>{};
    }
  }
  const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
  auto stored = conn.execute(
      "INSERT INTO inbox_items (id, kind, item_key, peer_id, peer_nickname, subject, title, body, tone, "
      "data, "
      "actionable, read, resolution, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, NULL, ?12, ?12) "
      "ON CONFLICT(item_key) DO UPDATE SET kind = excluded.kind, peer_id = excluded.peer_id, "
      "peer_nickname = excluded.peer_nickname, subject = excluded.subject, title = excluded.title, "
      "body = excluded.body, tone = excluded.tone, data = excluded.data, actionable = excluded.actionable, "
      "read = 0, resolution = NULL, updated_at = excluded.updated_at",
      base::random_uuid_v4(), item.kind, item.item_key, item.peer_id, item.peer_nickname, item.subject,
      item.title, item.body, item.tone, base::codec::to_json(item.data), is_actionable(item.kind), now);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto pruned = conn.execute(
      "DELETE FROM inbox_items WHERE rowid IN (SELECT rowid FROM inbox_items "
      "WHERE NOT (actionable = 1 AND resolution IS NULL) ORDER BY updated_at DESC, rowid DESC "
      "LIMIT -1 OFFSET ?1)",
      kKeptClosedItems);
  if (!pruned) return std::unexpected(std::move(pruned.error()));
  return item_by_key(conn, item.item_key);
}

void emit_inbox_changed(const InboxChange& change) {
  if (auto* sink = event_sink()) base::events::emit<InboxChangedEvent>(*sink, change);
}

std::optional<InboxItem> push_inbox_item(InboxItem item) {
  auto stored = base::rt::run_blocking([&]() -> Result<std::optional<InboxItem>> {
    auto conn = db::get_pooled_conn();
    if (!conn) return std::unexpected(std::move(conn.error()));
    return insert_inbox_item(**conn, item);
  });
  if (!stored) {
    base::log::warn(kTarget, "Failed to store inbox item: {}", stored.error().display());
    return std::nullopt;
  }
  if (*stored) emit_inbox_changed(InboxUpsert{**stored});
  return std::move(*stored);
}

Target cap_note_target(Target target) {
  if (auto* instance = std::get_if<TargetInstance>(&target)) {
    instance->instance_id = first_chars(std::move(instance->instance_id), kMaxTargetIdChars);
  } else if (auto* room = std::get_if<TargetCoopRoom>(&target)) {
    room->session_id = first_chars(std::move(room->session_id), kMaxTargetIdChars);
  }
  return target;
}

}  // namespace corvane::updates
