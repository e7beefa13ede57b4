// SPDX-License-Identifier: MIT
// Play time carried over from other launchers: stored as "import" rows of
// `play_sessions` under the source's import key, so importing one source
// again never counts the same hours twice.
#include <chrono>

#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/playtime.hpp"

namespace corvane::instances {

base::Status import_playtime(db::Connection& conn, const std::string& instance_id,
                             const std::string& instance_name, std::int64_t seconds,
                             const std::optional<std::string>& last_played, const std::string& import_key) {
  if (seconds < 1) return {};
  std::optional<PlayTimePoint> seen;
  if (last_played) seen = parse_play_time(base::trim_unicode(*last_played));
  const std::string played =
      seen ? play_time_text(std::chrono::time_point_cast<std::chrono::system_clock::duration>(*seen))
           : play_time_text(std::chrono::system_clock::now());
  const std::optional<std::string> last = seen ? std::optional<std::string>(played) : std::nullopt;

  struct Latest {
    std::int64_t id = 0;
    bool instance_exists = false;
  };
  return db::with_transaction(conn, [&](db::Connection& c) -> base::Status {
    auto already = c.query_value<std::int64_t>(
        "SELECT COALESCE(SUM(duration_secs), 0) FROM play_sessions WHERE source = 'import' AND import_key = "
        "?1",
        import_key);
    if (!already) return std::unexpected(std::move(already.error()));
    const std::int64_t imported = already->value_or(0);
    auto latest = c.query_optional(
        "SELECT ps.id, EXISTS (SELECT 1 FROM instances i WHERE i.id = ps.instance_id) FROM play_sessions ps "
        "WHERE ps.source = 'import' AND ps.import_key = ?1 ORDER BY ps.id DESC LIMIT 1",
        [](const db::Row& row) -> base::Result<Latest> {
          auto id = row.get<std::int64_t>(0);
          if (!id) return std::unexpected(std::move(id.error()));
          auto exists = row.get<bool>(1);
          if (!exists) return std::unexpected(std::move(exists.error()));
          return Latest{*id, *exists};
        },
        import_key);
    if (!latest) return std::unexpected(std::move(latest.error()));
    const std::int64_t delta = std::max<std::int64_t>(seconds - imported, 0);
    std::int64_t add = 0;
    if (!*latest || (*latest)->instance_exists) {
      if (imported < seconds) {
        auto inserted = c.execute(
            "INSERT INTO play_sessions (instance_id, instance_name, started_at, ended_at, last_seen_at, "
            "duration_secs, source, outcome, import_key) VALUES (?1, ?2, ?3, ?3, ?3, ?4, 'import', "
            "'imported', ?5)",
            instance_id, instance_name, played, delta, import_key);
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        add = delta;
      }
    } else {
      // The instance of the last import is gone: its row moves here.
      const std::int64_t row_id = (*latest)->id;
      auto before =
          c.query_value<std::int64_t>("SELECT duration_secs FROM play_sessions WHERE id = ?1", row_id);
      if (!before) return std::unexpected(std::move(before.error()));
      auto moved = c.execute(
          "UPDATE play_sessions SET instance_id = ?2, instance_name = ?3, started_at = ?4, ended_at = ?4, "
          "last_seen_at = ?4, duration_secs = duration_secs + ?5 WHERE id = ?1",
          row_id, instance_id, instance_name, played, delta);
      if (!moved) return std::unexpected(std::move(moved.error()));
      add = before->value_or(0) + delta;
    }
    auto updated = c.execute(
        "UPDATE instances SET total_playtime = COALESCE(total_playtime, 0) + ?2, "
        "last_played = COALESCE(last_played, ?3) WHERE id = ?1",
        instance_id, add, last);
    if (!updated) return std::unexpected(std::move(updated.error()));
    return {};
  });
}

}  // namespace corvane::instances
