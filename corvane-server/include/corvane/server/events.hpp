// SPDX-License-Identifier: MIT
// The events of dedicated servers, each named after the server's instance
// id: the lines of its console, a stop its console announced, an RCON
// connection made on its own, and its metrics samples. They go through the
// sink the application hands over at start-up.
//
// The page has always received these payloads with their keys in ascending
// order, and the metrics' processor share as the double its float widens to;
// the console lines and samples the commands answer keep their own order.
// Hence the event records below, which mirror those records field by field
// in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corvane/base/events.hpp"
#include "corvane/server/console.hpp"
#include "corvane/server/metrics.hpp"

namespace corvane::server {

// The console printed a stopping line ("console_command").
struct ServerStopping {
  std::string reason;
};
CORVANE_RECORD(ServerStopping, "ServerStopping", field(&ServerStopping::reason, "reason"))

// The automatic RCON connection after a ready line got through.
struct RconConnection {
  bool connected = false;
};
CORVANE_RECORD(RconConnection, "RconConnection", field(&RconConnection::connected, "connected"))

// One console line; text that is not UTF-8 has replacement characters,
// while the console keeps what the server wrote.
struct ServerLogLine {
  LogLevel level = LogLevel::Unknown;
  std::string line;
  std::optional<std::string> source;
  std::optional<std::string> thread;
  std::int64_t timestamp = 0;
};
CORVANE_RECORD(ServerLogLine, "ServerLogLine", field(&ServerLogLine::level, "level"),
               field(&ServerLogLine::line, "line"), field(&ServerLogLine::source, "source"),
               field(&ServerLogLine::thread, "thread"), field(&ServerLogLine::timestamp, "timestamp"))

ServerLogLine log_line_event(const LogLine& line);

struct SampleDimension {
  std::uint32_t entity_count = 0;
  std::uint32_t loaded_chunks = 0;
  std::string name;
  std::uint32_t tile_entity_count = 0;
};
CORVANE_RECORD(SampleDimension, "SampleDimension", field(&SampleDimension::entity_count, "entity_count"),
               field(&SampleDimension::loaded_chunks, "loaded_chunks"), field(&SampleDimension::name, "name"),
               field(&SampleDimension::tile_entity_count, "tile_entity_count"))

struct SampleMemory {
  std::uint64_t heap_max = 0;
  std::uint64_t heap_used = 0;
  std::uint64_t rss = 0;
  std::uint64_t virtual_mem = 0;
};
CORVANE_RECORD(SampleMemory, "SampleMemory", field(&SampleMemory::heap_max, "heap_max"),
               field(&SampleMemory::heap_used, "heap_used"), field(&SampleMemory::rss, "rss"),
               field(&SampleMemory::virtual_mem, "virtual_mem"))

struct SamplePlayers {
  std::uint32_t max = 0;
  std::uint32_t online = 0;
  std::vector<std::string> players;
};
CORVANE_RECORD(SamplePlayers, "SamplePlayers", field(&SamplePlayers::max, "max"),
               field(&SamplePlayers::online, "online"), field(&SamplePlayers::players, "players"))

struct SampleTps {
  std::int64_t timestamp = 0;
  double tps = 0;
  std::optional<double> tps_15m;
  std::optional<double> tps_1m;
  std::optional<double> tps_5m;
};
CORVANE_RECORD(SampleTps, "SampleTps", field(&SampleTps::timestamp, "timestamp"),
               field(&SampleTps::tps, "tps"), field(&SampleTps::tps_15m, "tps_15m"),
               field(&SampleTps::tps_1m, "tps_1m"), field(&SampleTps::tps_5m, "tps_5m"))

struct SampleWorld {
  std::uint32_t entity_count = 0;
  std::uint32_t loaded_chunks = 0;
  std::string name;
  std::optional<std::uint64_t> size_bytes;
  std::uint32_t tile_entity_count = 0;
};
CORVANE_RECORD(SampleWorld, "SampleWorld", field(&SampleWorld::entity_count, "entity_count"),
               field(&SampleWorld::loaded_chunks, "loaded_chunks"), field(&SampleWorld::name, "name"),
               field(&SampleWorld::size_bytes, "size_bytes"),
               field(&SampleWorld::tile_entity_count, "tile_entity_count"))

struct ServerMetricsSample {
  std::optional<double> cpu_percent;
  std::vector<SampleDimension> dimensions;
  SampleMemory memory;
  std::optional<double> mspt;
  std::optional<SamplePlayers> players;
  std::int64_t timestamp = 0;
  std::optional<SampleTps> tps;
  std::uint64_t uptime_seconds = 0;
  SampleWorld world;
};
CORVANE_RECORD(ServerMetricsSample, "ServerMetricsSample",
               field(&ServerMetricsSample::cpu_percent, "cpu_percent"),
               field(&ServerMetricsSample::dimensions, "dimensions"),
               field(&ServerMetricsSample::memory, "memory"), field(&ServerMetricsSample::mspt, "mspt"),
               field(&ServerMetricsSample::players, "players"),
               field(&ServerMetricsSample::timestamp, "timestamp"), field(&ServerMetricsSample::tps, "tps"),
               field(&ServerMetricsSample::uptime_seconds, "uptime_seconds"),
               field(&ServerMetricsSample::world, "world"))

ServerMetricsSample metrics_event(const ServerMetrics& sample);

using ServerLogEvent = base::events::KeyedEvent<"server-log:", ServerLogLine>;
using ServerStoppingEvent = base::events::KeyedEvent<"server-stopping:", ServerStopping>;
using ServerRconEvent = base::events::KeyedEvent<"server-rcon:", RconConnection>;
using ServerMetricsEvent = base::events::KeyedEvent<"server-metrics:", ServerMetricsSample>;

// The application hands its sink over once it is set up. Until then (and
// after `init(nullptr)`) the events are dropped; what the console and the
// metrics store stays stored.
void init(std::shared_ptr<base::events::EventSink> sink);

std::span<const base::events::EventRow> event_rows();

}  // namespace corvane::server
