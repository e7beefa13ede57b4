// SPDX-License-Identifier: MIT
#include "corvane/instances/playtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/status.hpp"

namespace corvane::instances {

namespace log = base::log;
using std::chrono::system_clock;
using Duration = PlayClock::duration;

namespace {

Duration capped(Duration gap) { return std::min<Duration>(gap, kMaxCountedGap); }

Duration saturating_sub(Duration a, Duration b) { return a > b ? a - b : Duration::zero(); }

std::int64_t whole_secs(Duration d) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return std::clamp<std::int64_t>(secs, 0, std::numeric_limits<std::int64_t>::max());
}

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::int64_t, ActivePlaySession> sessions;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Only one periodic write at a time; taken before the registry lock.
std::mutex& write_lock() {
  static std::mutex m;
  return m;
}

}  // namespace

// ---- counting ----

ActivePlaySession::ActivePlaySession(PlayInstant last_tick, Duration counted)
    : last_tick_(last_tick), counted_(counted) {
  recent_.reserve(kRecentIntervalsKept);
}

void ActivePlaySession::tick(PlayInstant now) {
  if (now <= last_tick_) return;
  const Duration credited = capped(now - last_tick_);
  counted_ += credited;
  if (recent_.size() == kRecentIntervalsKept) recent_.erase(recent_.begin());
  recent_.push_back({last_tick_, now, credited});
  last_tick_ = now;
}

std::int64_t ActivePlaySession::counted_secs() const { return whole_secs(counted_); }

std::int64_t ActivePlaySession::counted_until(PlayInstant end) const {
  if (end >= last_tick_) return whole_secs(counted_ + capped(end - last_tick_));
  // Observations were made after the game had ended: take back what they credited.
  Duration result = counted_;
  for (auto it = recent_.rbegin(); it != recent_.rend() && it->this_tick > end; ++it) {
    if (it->previous_tick >= end) {
      result = saturating_sub(result, it->counted);
    } else {
      const Duration before = capped(end - it->previous_tick);
      result = saturating_sub(result, it->counted - std::min(it->counted, before));
    }
  }
  return whole_secs(result);
}

void register_play_session(std::int64_t session_id, PlayInstant last_tick, Duration counted) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sessions.insert_or_assign(session_id, ActivePlaySession(last_tick, counted));
}

std::vector<std::pair<std::int64_t, std::int64_t>> tick_all_play_sessions(PlayInstant now) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(r.sessions.size());
  for (auto& [id, session] : r.sessions) {
    session.tick(now);
    out.emplace_back(id, session.counted_secs());
  }
  return out;
}

bool play_sessions_empty() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.sessions.empty();
}

std::optional<ActivePlaySession> take_play_session(std::int64_t session_id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto node = r.sessions.extract(session_id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

// ---- times ----

std::string_view to_string(PlayOutcome outcome) {
  switch (outcome) {
    case PlayOutcome::Exited: return "exited";
    case PlayOutcome::Crashed: return "crashed";
    case PlayOutcome::Stopped: return "stopped";
    case PlayOutcome::Interrupted: break;
  }
  return "interrupted";
}

std::string play_time_text(system_clock::time_point time) {
  const std::time_t t = system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<PlayTimePoint> parse_play_time(std::string_view text) {
  auto number = [&](std::size_t pos, std::size_t len) -> std::optional<int> {
    if (pos + len > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  auto y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
       s = number(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*mo)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  if (!ymd.ok()) return std::nullopt;
  std::size_t pos = 19;
  std::chrono::microseconds fraction{0};
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    std::int64_t scale = 100'000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += std::chrono::microseconds((text[pos] - '0') * scale);
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  std::chrono::minutes offset{0};
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    auto oh = number(pos + 1, 2), om = number(pos + 4, 2);
    if (!oh || !om || pos + 3 >= text.size() || text[pos + 3] != ':') return std::nullopt;
    offset = std::chrono::hours(*oh) + std::chrono::minutes(*om);
    if (text[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(*h) + std::chrono::minutes(*mi) +
         std::chrono::seconds(*s) + fraction - offset;
}

// ---- rows ----

Result<std::int64_t> start_playtime_session(db::Connection& conn, const std::string& instance_id,
                                            const std::string& instance_name,
                                            system_clock::time_point started_at, PlayInstant start_instant) {
  auto inserted = conn.execute(
      "INSERT INTO play_sessions (instance_id, instance_name, started_at, last_seen_at, duration_secs, "
      "source) VALUES (?1, ?2, ?3, ?3, 0, 'launch')",
      instance_id, instance_name, play_time_text(started_at));
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  const std::int64_t id = conn.last_insert_rowid();
  register_play_session(id, start_instant, Duration::zero());
  return id;
}

void emit_playtime_started(base::events::EventSink& events, const std::string& instance_id,
                           std::int64_t session_id, system_clock::time_point started_at) {
  base::events::emit<PlaytimeSessionEvent>(events, {.instance_id = instance_id,
                                                    .outcome = std::nullopt,
                                                    .session_id = session_id,
                                                    .session_secs = std::nullopt,
                                                    .started_at = play_time_text(started_at),
                                                    .total_playtime = std::nullopt,
                                                    .type = "started"});
}

Result<std::optional<ClosedPlaySession>> close_play_session_row(db::Connection& conn, std::int64_t session_id,
                                                                std::int64_t duration_secs,
                                                                const std::string& ended_at,
                                                                PlayOutcome outcome) {
  const std::int64_t duration = std::max<std::int64_t>(duration_secs, 0);
  auto tx = db::begin_immediate_transaction(conn);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto instance_id = conn.query_value<std::string>(
      "SELECT instance_id FROM play_sessions WHERE id = ?1 AND ended_at IS NULL", session_id);
  if (!instance_id) return std::unexpected(std::move(instance_id.error()));
  if (!*instance_id) return std::optional<ClosedPlaySession>{};  // the guard rolls back
  auto closed = conn.execute(
      "UPDATE play_sessions SET ended_at = ?2, last_seen_at = ?2, duration_secs = ?3, outcome = ?4 "
      "WHERE id = ?1 AND ended_at IS NULL",
      session_id, ended_at, duration, to_string(outcome));
  if (!closed) return std::unexpected(std::move(closed.error()));
  auto added =
      conn.execute("UPDATE instances SET total_playtime = COALESCE(total_playtime, 0) + ?2 WHERE id = ?1",
                   **instance_id, duration);
  if (!added) return std::unexpected(std::move(added.error()));
  auto total = conn.query_value<std::int64_t>(
      "SELECT COALESCE(total_playtime, 0) FROM instances WHERE id = ?1", **instance_id);
  if (!total) return std::unexpected(std::move(total.error()));
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return ClosedPlaySession{std::move(**instance_id), duration, *total};
}

Result<std::optional<ClosedPlaySession>> close_play_session(std::int64_t session_id, PlayOutcome outcome,
                                                            PlayInstant end_instant) {
  const auto now = PlayClock::now();
  const auto now_utc = system_clock::now();
  const Duration elapsed = now > end_instant ? now - end_instant : Duration::zero();
  const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
  const auto end_utc =
      elapsed_ms.count() < std::numeric_limits<std::int64_t>::max() ? now_utc - elapsed_ms : now_utc;
  // Without a connection the session stays registered: the ticker keeps it
  // current and the next start closes it.
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  std::int64_t duration = 0;
  if (auto entry = take_play_session(session_id)) {
    duration = entry->counted_until(end_instant);
  } else {
    auto stored = (*conn)->query_value<std::int64_t>("SELECT duration_secs FROM play_sessions WHERE id = ?1",
                                                     session_id);
    if (!stored) return std::unexpected(std::move(stored.error()));
    duration = stored->value_or(0);
  }
  return close_play_session_row(**conn, session_id, duration, play_time_text(end_utc), outcome);
}

void end_playtime_session(base::events::EventSink& events, std::int64_t session_id, PlayOutcome outcome,
                          PlayInstant end_instant) {
  auto closed = close_play_session(session_id, outcome, end_instant);
  if (!closed) {
    log::warn(kPlaytimeLogTarget, "Не удалось закрыть сессию {}: {}", session_id, closed.error().display());
    return;
  }
  if (!*closed) {
    log::debug(kPlaytimeLogTarget, "Сессия {} уже закрыта", session_id);
    return;
  }
  const auto& c = **closed;
  log::info(kPlaytimeLogTarget, "Сессия {} ({}) закрыта: {} с, {}", session_id, c.instance_id,
            c.duration_secs, to_string(outcome));
  base::events::emit<PlaytimeSessionEvent>(
      events, {.instance_id = c.instance_id,
               .outcome = std::string(to_string(outcome)),
               .session_id = session_id,
               .session_secs = c.duration_secs,
               .started_at = std::nullopt,
               // null when the instance is gone
               .total_playtime = std::optional<std::optional<std::int64_t>>(std::in_place, c.total_playtime),
               .type = "ended"});
}

// ---- periodic write ----

void write_active_play_sessions(db::Connection& conn, PlayInstant now, system_clock::time_point now_utc) {
  std::lock_guard lock(write_lock());
  const auto pairs = tick_all_play_sessions(now);
  const std::string seen = play_time_text(now_utc);
  for (const auto& [id, secs] : pairs) {
    auto written = conn.execute(
        "UPDATE play_sessions SET duration_secs = ?2, last_seen_at = ?3 WHERE id = ?1 AND ended_at IS NULL",
        id, secs, seen);
    if (!written)
      log::warn(kPlaytimeLogTarget, "Не удалось записать время сессии {}: {}", id, written.error().display());
  }
}

void write_playtime_now() {
  if (play_sessions_empty()) return;
  auto conn = db::get_pooled_conn();
  if (!conn) {
    log::warn(kPlaytimeLogTarget, "Время игры не записано: нет соединения с БД: {}", conn.error().display());
    return;
  }
  write_active_play_sessions(**conn, PlayClock::now(), system_clock::now());
}

void start_playtime_tracking() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  try {
    std::thread([] {
      pthread_setname_np(pthread_self(), "playtime-ticker");
      for (;;) {
        std::this_thread::sleep_for(kPlaytimeTickPeriod);
        write_playtime_now();
      }
    }).detach();
  } catch (const std::system_error& e) {
    log::error(kPlaytimeLogTarget, "Не удалось запустить учёт времени игры: {}", e.what());
  }
}

// ---- start-up ----

Result<PlaySessionRecovery> recover_play_sessions(const std::vector<RunningGame>& running_games) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  const auto now = PlayClock::now();
  const auto now_utc = system_clock::now();
  struct OpenRow {
    std::int64_t id;
    std::string instance_id;
    std::string last_seen_at;
    std::int64_t duration_secs;
  };
  auto rows = (*conn)->query_all(
      "SELECT id, instance_id, last_seen_at, duration_secs FROM play_sessions WHERE ended_at IS NULL ORDER "
      "BY "
      "id DESC",
      [](const db::Row& row) -> Result<OpenRow> {
        OpenRow r;
        if (auto ok = row.read(r.id, r.instance_id, r.last_seen_at, r.duration_secs); !ok)
          return std::unexpected(std::move(ok.error()));
        return r;
      });
  if (!rows) return std::unexpected(std::move(rows.error()));
  PlaySessionRecovery out;
  auto running = [&](const std::string& id) {
    return std::ranges::any_of(running_games, [&](const RunningGame& g) { return g.instance_id == id; });
  };
  for (const auto& row : *rows) {
    if (running(row.instance_id) && !out.adopted.contains(row.instance_id)) {
      Duration credit = std::chrono::seconds(std::max<std::int64_t>(row.duration_secs, 0));
      const auto now_us = std::chrono::floor<std::chrono::microseconds>(now_utc);
      if (auto seen = parse_play_time(row.last_seen_at); seen && *seen <= now_us) {
        credit += capped(std::chrono::duration_cast<Duration>(now_us - *seen));
      }
      register_play_session(row.id, now, credit);
      out.adopted.emplace(row.instance_id, row.id);
      continue;
    }
    auto closed =
        close_play_session_row(**conn, row.id, row.duration_secs, row.last_seen_at, PlayOutcome::Interrupted);
    if (!closed) return std::unexpected(std::move(closed.error()));
    if (*closed) ++out.closed;
  }
  for (const auto& game : running_games) {
    if (out.adopted.contains(game.instance_id)) continue;
    auto id = start_playtime_session(**conn, game.instance_id, game.instance_name, now_utc, now);
    if (!id) return std::unexpected(std::move(id.error()));
    out.adopted.emplace(game.instance_id, *id);
  }
  return out;
}

// ---- the launch's row update ----

Result<std::optional<std::int64_t>> mark_instance_running(const std::string& instance_id,
                                                          const std::string& instance_name,
                                                          system_clock::time_point started_at,
                                                          std::uint32_t pid, PlayInstant started_instant,
                                                          bool open_session) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  const std::string started = base::rfc3339_utc(started_at);
  auto marked = change_instance_status(**conn, instance_id,
                                       {.status = "running",
                                        .pid = set_to(pid),
                                        .installation_step = cleared<std::string>(),
                                        .installation_error = cleared<std::string>(),
                                        .at = started,
                                        .played = true});
  if (!marked) return std::unexpected(std::move(marked.error()));
  if (!open_session) return std::optional<std::int64_t>{};
  auto session = start_playtime_session(**conn, instance_id, instance_name, started_at, started_instant);
  if (!session) {
    // The launch's own line: it belongs to the launch's log, not the counter's.
    log::warn("corvane_instances::execution", "Не удалось завести сессию игры для {}: {}", instance_id,
              session.error().display());
    return std::optional<std::int64_t>{};
  }
  return std::optional<std::int64_t>(*session);
}

// ---- statistics ----

Result<InstancePlaytime> read_instance_playtime(db::Connection& conn, const std::string& instance_id) {
  struct Stored {
    std::int64_t total = 0;
    std::optional<std::string> last_played;
  };
  auto stored = conn.query_optional(
      "SELECT COALESCE(total_playtime, 0), last_played FROM instances WHERE id = ?1",
      [](const db::Row& row) -> Result<Stored> {
        Stored s;
        if (auto ok = row.read(s.total, s.last_played); !ok) return std::unexpected(std::move(ok.error()));
        return s;
      },
      instance_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  struct Aggregate {
    std::int64_t closed = 0;
    std::int64_t launches = 0;
    std::optional<std::int64_t> longest;
    std::optional<std::string> latest;
  };
  auto aggregate = conn.query_optional(
      "SELECT COALESCE(SUM(CASE WHEN ended_at IS NOT NULL THEN duration_secs ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN source = 'launch' THEN 1 ELSE 0 END), 0), "
      "MAX(CASE WHEN source = 'launch' THEN duration_secs END), MAX(COALESCE(ended_at, last_seen_at)) "
      "FROM play_sessions WHERE instance_id = ?1",
      [](const db::Row& row) -> Result<Aggregate> {
        Aggregate a;
        if (auto ok = row.read(a.closed, a.launches, a.longest, a.latest); !ok)
          return std::unexpected(std::move(ok.error()));
        return a;
      },
      instance_id);
  if (!aggregate) return std::unexpected(std::move(aggregate.error()));
  auto last_session = conn.query_value<std::int64_t>(
      "SELECT duration_secs FROM play_sessions WHERE instance_id = ?1 AND source = 'launch' AND ended_at IS "
      "NOT "
      "NULL ORDER BY id DESC LIMIT 1",
      instance_id);
  if (!last_session) return std::unexpected(std::move(last_session.error()));
  auto open = conn.query_all(
      "SELECT id, started_at, duration_secs FROM play_sessions WHERE instance_id = ?1 AND ended_at IS NULL "
      "ORDER BY id DESC",
      [](const db::Row& row) -> Result<CurrentPlaySession> {
        CurrentPlaySession s;
        if (auto ok = row.read(s.session_id, s.started_at, s.secs); !ok)
          return std::unexpected(std::move(ok.error()));
        return s;
      },
      instance_id);
  if (!open) return std::unexpected(std::move(open.error()));

  const Aggregate agg = aggregate->value_or(Aggregate{});
  InstancePlaytime out;
  out.instance_id = instance_id;
  out.total_secs = *stored ? (*stored)->total : agg.closed;
  for (const auto& s : *open) out.total_secs += s.secs;
  out.sessions = agg.launches;
  out.last_session_secs = *last_session;
  out.longest_session_secs = agg.longest;
  out.last_played_at = agg.latest ? agg.latest : (*stored ? (*stored)->last_played : std::nullopt);
  if (!open->empty()) out.current_session = open->front();
  return out;
}

Result<PlaytimeStats> read_playtime_stats(db::Connection& conn) {
  auto totals = conn.query_optional(
      "SELECT COALESCE(SUM(duration_secs), 0), "
      "COALESCE(SUM(CASE WHEN ended_at IS NULL THEN duration_secs ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN source = 'launch' THEN 1 ELSE 0 END), 0), "
      "MAX(CASE WHEN source = 'launch' THEN duration_secs END), MIN(started_at) FROM play_sessions",
      [](const db::Row& row) -> Result<PlaytimeStats> {
        PlaytimeStats s;
        if (auto ok =
                row.read(s.total_secs, s.active_secs, s.sessions, s.longest_session_secs, s.first_played_at);
            !ok)
          return std::unexpected(std::move(ok.error()));
        return s;
      });
  if (!totals) return std::unexpected(std::move(totals.error()));
  auto per_instance = conn.query_all(
      "SELECT ps.instance_id, COALESCE(i.name, (SELECT p2.instance_name FROM play_sessions p2 "
      "WHERE p2.instance_id = ps.instance_id ORDER BY p2.id DESC LIMIT 1)), SUM(ps.duration_secs), "
      "SUM(CASE WHEN ps.source = 'launch' THEN 1 ELSE 0 END), i.id IS NOT NULL, "
      "MAX(COALESCE(ps.ended_at, ps.last_seen_at)) FROM play_sessions ps "
      "LEFT JOIN instances i ON i.id = ps.instance_id GROUP BY ps.instance_id ORDER BY 3 DESC, 2 ASC",
      [](const db::Row& row) -> Result<InstancePlaytimeSummary> {
        InstancePlaytimeSummary s;
        std::optional<std::string> name;
        if (auto ok = row.read(s.instance_id, name, s.total_secs, s.sessions, s.exists, s.last_played_at);
            !ok)
          return std::unexpected(std::move(ok.error()));
        s.name = name.value_or("");
        return s;
      });
  if (!per_instance) return std::unexpected(std::move(per_instance.error()));
  PlaytimeStats out = totals->value_or(PlaytimeStats{});
  out.instances = std::move(*per_instance);
  return out;
}

namespace {

// Both statistics jobs: running sessions written up to now, then the read.
template <class Read>
auto with_fresh_sessions(Read&& read) -> std::invoke_result_t<Read&, db::Connection&> {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  if (!play_sessions_empty()) write_active_play_sessions(**conn, PlayClock::now(), system_clock::now());
  return read(**conn);
}

}  // namespace

Result<PlaytimeStats> load_playtime_stats() {
  return with_fresh_sessions([](db::Connection& conn) { return read_playtime_stats(conn); });
}

Result<InstancePlaytime> load_instance_playtime(const std::string& instance_id) {
  return with_fresh_sessions([&](db::Connection& conn) { return read_instance_playtime(conn, instance_id); });
}

Result<PlaytimeStats> get_playtime_stats() {
  return base::rt::run_blocking([] { return load_playtime_stats(); });
}

Result<InstancePlaytime> get_instance_playtime(std::string instance_id) {
  if (auto valid = base::validate_instance_id(instance_id); !valid)
    return std::unexpected(std::move(valid.error()));
  return base::rt::run_blocking([id = std::move(instance_id)] { return load_instance_playtime(id); });
}

}  // namespace corvane::instances
