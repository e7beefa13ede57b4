// SPDX-License-Identifier: MIT
// Play time: one `play_sessions` row per client launch, counted on the
// monotonic clock while the game runs, written every 30 seconds by the
// "playtime-ticker" thread, closed with its outcome when the game ends, and
// settled at the next start when the launcher went away meanwhile.
//
// For the launch:
//  - `mark_instance_running` (blocking job) marks the row running and, for a
//    client, opens the session; `emit_playtime_started` announces it after the
//    status event;
//  - `end_playtime_session` closes it from the process monitor's thread;
//  - `recover_play_sessions` then `start_playtime_tracking` at start-up, after
//    the running games were adopted; `write_playtime_now` once at exit.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::instances {

using base::Result;

inline constexpr std::string_view kPlaytimeLogTarget = "corvane_instances::playtime";

using PlayClock = std::chrono::steady_clock;
using PlayInstant = PlayClock::time_point;

// One gap between two observations never credits more than this: a sleeping
// computer or a launcher that was away adds at most 90 seconds.
inline constexpr std::chrono::seconds kMaxCountedGap{90};
inline constexpr std::size_t kRecentIntervalsKept = 16;
inline constexpr std::chrono::seconds kPlaytimeTickPeriod{30};

// ---- counting in memory ----

struct PlayInterval {
  PlayInstant previous_tick;
  PlayInstant this_tick;
  PlayClock::duration counted{};
};

class ActivePlaySession {
 public:
  ActivePlaySession(PlayInstant last_tick, PlayClock::duration counted);
  // Credits the time since the last observation (at most 90 s).
  void tick(PlayInstant now);
  // Whole seconds counted so far.
  std::int64_t counted_secs() const;
  // The final play time of a session whose game ended at `end`: observations
  // made after the end are taken back (as far as the kept intervals reach).
  std::int64_t counted_until(PlayInstant end) const;

 private:
  std::vector<PlayInterval> recent_;  // oldest first
  PlayInstant last_tick_;
  PlayClock::duration counted_;
};

// The process-wide registry of running sessions, by `play_sessions` row id.
void register_play_session(std::int64_t session_id, PlayInstant last_tick, PlayClock::duration counted);
std::vector<std::pair<std::int64_t, std::int64_t>> tick_all_play_sessions(PlayInstant now);
bool play_sessions_empty();
std::optional<ActivePlaySession> take_play_session(std::int64_t session_id);

// ---- rows ----

enum class PlayOutcome { Exited, Crashed, Stopped, Interrupted };
std::string_view to_string(PlayOutcome outcome);

// "2025-03-01T12:00:05Z": the one form of every stored session time, so that
// comparing the texts orders them in time.
std::string play_time_text(std::chrono::system_clock::time_point time);
// RFC 3339 (a space may stand for "T"; fraction and any offset accepted), in
// microseconds so that any four-digit year fits.
using PlayTimePoint = std::chrono::sys_time<std::chrono::microseconds>;
std::optional<PlayTimePoint> parse_play_time(std::string_view text);

struct ClosedPlaySession {
  std::string instance_id;
  std::int64_t duration_secs = 0;
  std::optional<std::int64_t> total_playtime;  // none when the instance row is gone
};

// Inserts the open "launch" row and registers it; the new row id.
Result<std::int64_t> start_playtime_session(db::Connection& conn, const std::string& instance_id,
                                            const std::string& instance_name,
                                            std::chrono::system_clock::time_point started_at,
                                            PlayInstant start_instant);
void emit_playtime_started(base::events::EventSink& events, const std::string& instance_id,
                           std::int64_t session_id, std::chrono::system_clock::time_point started_at);

// Closes one open row and adds its time to the instance's total, in one
// transaction; none when the row was closed already (or never existed).
Result<std::optional<ClosedPlaySession>> close_play_session_row(db::Connection& conn, std::int64_t session_id,
                                                                std::int64_t duration_secs,
                                                                const std::string& ended_at,
                                                                PlayOutcome outcome);
Result<std::optional<ClosedPlaySession>> close_play_session(std::int64_t session_id, PlayOutcome outcome,
                                                            PlayInstant end_instant);
// The monitor's call when the game has ended; failures end in the log.
void end_playtime_session(base::events::EventSink& events, std::int64_t session_id, PlayOutcome outcome,
                          PlayInstant end_instant);

// Brings every running session up to `now` and writes its time into its
// open row; failures are logged per row. One write at a time.
void write_active_play_sessions(db::Connection& conn, PlayInstant now,
                                std::chrono::system_clock::time_point now_utc);
// One write at the present moment; takes no connection while nothing runs.
void write_playtime_now();
// Starts the "playtime-ticker" thread once per process.
void start_playtime_tracking();

// ---- start-up ----

struct RunningGame {
  std::string instance_id;
  std::string instance_name;
};
struct PlaySessionRecovery {
  std::map<std::string, std::int64_t> adopted;  // instance id -> session id
  std::uint64_t closed = 0;
};
// Adopts the open rows of games that still run (crediting at most 90 s for
// the time away), closes every other open row as "interrupted" at its last
// sighting, and opens sessions for running client games that have none.
Result<PlaySessionRecovery> recover_play_sessions(const std::vector<RunningGame>& running_games);

// ---- the launch's row update ----

// Marks the row running with this pid and start time; with `open_session`
// also opens the play session (a failure there is only logged).
Result<std::optional<std::int64_t>> mark_instance_running(const std::string& instance_id,
                                                          const std::string& instance_name,
                                                          std::chrono::system_clock::time_point started_at,
                                                          std::uint32_t pid, PlayInstant started_instant,
                                                          bool open_session);

// ---- time carried over from other launchers ----

// Records `seconds` played in another launcher as an imported session keyed
// by `import_key`, adding only what earlier imports of the same key did not
// bring; when the instance of the last import under the key is gone, that
// row moves to this instance. Adds to the instance's total and fills an empty
// `last_played`. One transaction: a failure leaves nothing behind.
base::Status import_playtime(db::Connection& conn, const std::string& instance_id,
                             const std::string& instance_name, std::int64_t seconds,
                             const std::optional<std::string>& last_played, const std::string& import_key);

// ---- statistics ----

struct CurrentPlaySession {
  std::int64_t session_id = 0;
  std::string started_at;
  std::int64_t secs = 0;
};
CORVANE_RECORD(CurrentPlaySession, "CurrentPlaySession", field(&CurrentPlaySession::session_id, "session_id"),
               field(&CurrentPlaySession::started_at, "started_at"), field(&CurrentPlaySession::secs, "secs"))

struct InstancePlaytime {
  std::string instance_id;
  std::int64_t total_secs = 0;
  std::int64_t sessions = 0;
  std::optional<std::int64_t> last_session_secs;
  std::optional<std::int64_t> longest_session_secs;
  std::optional<std::string> last_played_at;
  std::optional<CurrentPlaySession> current_session;
};
CORVANE_RECORD(InstancePlaytime, "InstancePlaytime", field(&InstancePlaytime::instance_id, "instance_id"),
               field(&InstancePlaytime::total_secs, "total_secs"),
               field(&InstancePlaytime::sessions, "sessions"),
               field(&InstancePlaytime::last_session_secs, "last_session_secs"),
               field(&InstancePlaytime::longest_session_secs, "longest_session_secs"),
               field(&InstancePlaytime::last_played_at, "last_played_at"),
               field(&InstancePlaytime::current_session, "current_session"))

struct InstancePlaytimeSummary {
  std::string instance_id;
  std::string name;
  std::int64_t total_secs = 0;
  std::int64_t sessions = 0;
  bool exists = false;
  std::optional<std::string> last_played_at;
};
CORVANE_RECORD(InstancePlaytimeSummary, "InstancePlaytimeSummary",
               field(&InstancePlaytimeSummary::instance_id, "instance_id"),
               field(&InstancePlaytimeSummary::name, "name"),
               field(&InstancePlaytimeSummary::total_secs, "total_secs"),
               field(&InstancePlaytimeSummary::sessions, "sessions"),
               field(&InstancePlaytimeSummary::exists, "exists"),
               field(&InstancePlaytimeSummary::last_played_at, "last_played_at"))

struct PlaytimeStats {
  std::int64_t total_secs = 0;
  std::int64_t active_secs = 0;
  std::int64_t sessions = 0;
  std::optional<std::int64_t> longest_session_secs;
  std::optional<std::string> first_played_at;
  std::vector<InstancePlaytimeSummary> instances;
};
CORVANE_RECORD(PlaytimeStats, "PlaytimeStats", field(&PlaytimeStats::total_secs, "total_secs"),
               field(&PlaytimeStats::active_secs, "active_secs"), field(&PlaytimeStats::sessions, "sessions"),
               field(&PlaytimeStats::longest_session_secs, "longest_session_secs"),
               field(&PlaytimeStats::first_played_at, "first_played_at"),
               field(&PlaytimeStats::instances, "instances"))

Result<InstancePlaytime> read_instance_playtime(db::Connection& conn, const std::string& instance_id);
Result<PlaytimeStats> read_playtime_stats(db::Connection& conn);

// The blocking jobs behind the two commands: running sessions are written up
// to now first, so a game being played counts up to this moment.
Result<PlaytimeStats> load_playtime_stats();
Result<InstancePlaytime> load_instance_playtime(const std::string& instance_id);

// The command bodies: the jobs on the blocking pool (the id checked first).
Result<PlaytimeStats> get_playtime_stats();
Result<InstancePlaytime> get_instance_playtime(std::string instance_id);

}  // namespace corvane::instances
