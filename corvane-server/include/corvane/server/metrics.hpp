// SPDX-License-Identifier: MIT
// Samples of running dedicated servers: the process's memory and processor
// use, the time since collection started, the players online (over RCON) and
// a TPS slot. Each sample is kept as the instance's latest one and sent to
// the page as "server-metrics:{instance id}".
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/platform/process_info.hpp"
#include "corvane/server/players.hpp"

namespace corvane::server {

inline constexpr std::size_t kTpsHistoryRoom = 60;

struct TpsSample {
  std::int64_t timestamp = 0;
  double tps = 0;
  std::optional<double> tps_1m;
  std::optional<double> tps_5m;
  std::optional<double> tps_15m;
  bool operator==(const TpsSample&) const = default;
};
CORVANE_RECORD(TpsSample, "TpsSample", field(&TpsSample::timestamp, "timestamp"),
               field(&TpsSample::tps, "tps"), field(&TpsSample::tps_1m, "tps_1m"),
               field(&TpsSample::tps_5m, "tps_5m"), field(&TpsSample::tps_15m, "tps_15m"))

struct ServerMemoryInfo {
  std::uint64_t heap_used = 0;
  std::uint64_t heap_max = 0;
  std::uint64_t rss = 0;
  std::uint64_t virtual_mem = 0;
  bool operator==(const ServerMemoryInfo&) const = default;
};
CORVANE_RECORD(ServerMemoryInfo, "ServerMemoryInfo", field(&ServerMemoryInfo::heap_used, "heap_used"),
               field(&ServerMemoryInfo::heap_max, "heap_max"), field(&ServerMemoryInfo::rss, "rss"),
               field(&ServerMemoryInfo::virtual_mem, "virtual_mem"))

struct ServerWorldInfo {
  std::string name;
  std::uint32_t loaded_chunks = 0;
  std::uint32_t entity_count = 0;
  std::uint32_t tile_entity_count = 0;
  std::optional<std::uint64_t> size_bytes;
  bool operator==(const ServerWorldInfo&) const = default;
};
CORVANE_RECORD(ServerWorldInfo, "ServerWorldInfo", field(&ServerWorldInfo::name, "name"),
               field(&ServerWorldInfo::loaded_chunks, "loaded_chunks"),
               field(&ServerWorldInfo::entity_count, "entity_count"),
               field(&ServerWorldInfo::tile_entity_count, "tile_entity_count"),
               field(&ServerWorldInfo::size_bytes, "size_bytes"))

struct ServerDimensionInfo {
  std::string name;
  std::uint32_t loaded_chunks = 0;
  std::uint32_t entity_count = 0;
  std::uint32_t tile_entity_count = 0;
  bool operator==(const ServerDimensionInfo&) const = default;
};
CORVANE_RECORD(ServerDimensionInfo, "ServerDimensionInfo", field(&ServerDimensionInfo::name, "name"),
               field(&ServerDimensionInfo::loaded_chunks, "loaded_chunks"),
               field(&ServerDimensionInfo::entity_count, "entity_count"),
               field(&ServerDimensionInfo::tile_entity_count, "tile_entity_count"))

struct ServerMetrics {
  std::int64_t timestamp = 0;  // ms since the Unix epoch
  std::uint64_t uptime_seconds = 0;
  std::optional<TpsSample> tps;
  ServerMemoryInfo memory;
  std::optional<PlayerListReply> players;
  ServerWorldInfo world;
  std::vector<ServerDimensionInfo> dimensions;
  std::optional<double> mspt;
  std::optional<float> cpu_percent;
  bool operator==(const ServerMetrics&) const = default;
};
CORVANE_RECORD(ServerMetrics, "ServerMetrics", field(&ServerMetrics::timestamp, "timestamp"),
               field(&ServerMetrics::uptime_seconds, "uptime_seconds"), field(&ServerMetrics::tps, "tps"),
               field(&ServerMetrics::memory, "memory"), field(&ServerMetrics::players, "players"),
               field(&ServerMetrics::world, "world"), field(&ServerMetrics::dimensions, "dimensions"),
               field(&ServerMetrics::mspt, "mspt"), field(&ServerMetrics::cpu_percent, "cpu_percent"))

// The collector of one instance. `lock` guards every other member.
struct MetricsCollector {
  MetricsCollector();

  mutable std::shared_mutex lock;
  std::optional<ServerMetrics> latest;
  std::deque<TpsSample> tps_history;  // oldest first
  platform::ProcessInfo process_info;
  std::optional<std::uint32_t> pid;
  std::chrono::steady_clock::time_point started;
};

std::shared_ptr<MetricsCollector> get_or_create_collector(const std::string& id);

// The bodies of the metrics interface commands, also run by the instance
// host for the samples of a running server.
void start_metrics_collection(std::string instance_id, std::uint32_t pid);
ServerMetrics collect_server_metrics(std::string instance_id);
std::optional<ServerMetrics> get_server_metrics(std::string instance_id);
std::vector<TpsSample> get_tps_history(std::string instance_id);
void stop_metrics_collection(std::string instance_id);

}  // namespace corvane::server
