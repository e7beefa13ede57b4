// SPDX-License-Identifier: MIT
#include "corvane/server/events.hpp"

#include <array>
#include <mutex>

#include "corvane/base/utils.hpp"
#include "sink.hpp"

namespace corvane::server {
namespace {

struct SinkSlot {
  std::mutex mutex;
  std::shared_ptr<base::events::EventSink> sink;
};

SinkSlot& slot() {
  static SinkSlot instance;
  return instance;
}

constexpr std::array kEvents = {
    base::events::event_row<ServerLogEvent>(), base::events::event_row<ServerMetricsEvent>(),
    base::events::event_row<ServerRconEvent>(), base::events::event_row<ServerStoppingEvent>()};

std::string valid_text(std::string text) {
  return base::is_valid_utf8(text) ? std::move(text) : base::to_utf8_lossy(text);
}

}  // namespace

ServerLogLine log_line_event(const LogLine& line) {
  auto valid = [](const std::optional<std::string>& text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    return valid_text(*text);
  };
  return {line.level, valid_text(line.line), valid(line.source), valid(line.thread), line.timestamp};
}

ServerMetricsSample metrics_event(const ServerMetrics& sample) {
  ServerMetricsSample out;
  if (sample.cpu_percent) out.cpu_percent = static_cast<double>(*sample.cpu_percent);
  for (const auto& d : sample.dimensions)
    out.dimensions.push_back({d.entity_count, d.loaded_chunks, d.name, d.tile_entity_count});
  const auto& memory = sample.memory;
  out.memory = {memory.heap_max, memory.heap_used, memory.rss, memory.virtual_mem};
  out.mspt = sample.mspt;
  if (const auto& players = sample.players)
    out.players = SamplePlayers{players->max, players->online, players->players};
  out.timestamp = sample.timestamp;
  if (const auto& tps = sample.tps)
    out.tps = SampleTps{tps->timestamp, tps->tps, tps->tps_15m, tps->tps_1m, tps->tps_5m};
  out.uptime_seconds = sample.uptime_seconds;
  const auto& world = sample.world;
  out.world = {world.entity_count, world.loaded_chunks, world.name, world.size_bytes,
               world.tile_entity_count};
  return out;
}

void init(std::shared_ptr<base::events::EventSink> sink) {
  auto& held = slot();
  std::lock_guard lock(held.mutex);
  held.sink = std::move(sink);
}

std::shared_ptr<base::events::EventSink> event_sink() {
  auto& held = slot();
  std::lock_guard lock(held.mutex);
  return held.sink;
}

std::span<const base::events::EventRow> event_rows() { return kEvents; }

}  // namespace corvane::server
