// SPDX-License-Identifier: MIT
#include "corvane/server/metrics.hpp"

#include <map>

#include "corvane/base/log.hpp"
#include "corvane/server/events.hpp"
#include "corvane/server/rcon.hpp"
#include "sink.hpp"

namespace corvane::server {
namespace {

namespace log = base::log;
constexpr std::string_view kTarget = "corvane_lib::server::metrics";

struct MetricsRegistry {
  std::shared_mutex lock;
  std::map<std::string, std::shared_ptr<MetricsCollector>, std::less<>> collectors;
};

MetricsRegistry& registry() {
  static MetricsRegistry instance;
  return instance;
}

}  // namespace

MetricsCollector::MetricsCollector() : started(std::chrono::steady_clock::now()) {}

std::shared_ptr<MetricsCollector> get_or_create_collector(const std::string& id) {
  auto& reg = registry();
  std::unique_lock lock(reg.lock);
  auto [it, added] = reg.collectors.try_emplace(id);
  if (added) it->second = std::make_shared<MetricsCollector>();
  return it->second;
}

void start_metrics_collection(std::string instance_id, std::uint32_t pid) {
  auto collector = get_or_create_collector(instance_id);
  std::unique_lock lock(collector->lock);
  collector->pid = pid;
  collector->started = std::chrono::steady_clock::now();
  log::info(kTarget, "Started metrics collection for instance {} with pid {}", instance_id, pid);
}

ServerMetrics collect_server_metrics(std::string instance_id) {
  auto collector = get_or_create_collector(instance_id);
  ServerMetrics sample;
  {
    std::unique_lock lock(collector->lock);
    if (collector->pid) {
      if (auto memory = collector->process_info.refresh_memory(*collector->pid)) {
        sample.memory.rss = memory->rss;
        sample.memory.virtual_mem = memory->virtual_mem;
      }
      sample.cpu_percent = collector->process_info.refresh_cpu(*collector->pid);
    }
    sample.uptime_seconds =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::steady_clock::now() - collector->started)
                                       .count());
    if (!collector->tps_history.empty()) sample.tps = collector->tps_history.back();
  }
  // The player query may wait for the RCON time limit; no lock is held meanwhile.
  if (auto client = get_rcon_client(instance_id)) sample.players = rcon_player_list(*client);
  sample.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  {
    std::unique_lock lock(collector->lock);
    collector->latest = sample;
  }
  send_event<ServerMetricsEvent>(instance_id, metrics_event(sample));
  return sample;
}

std::optional<ServerMetrics> get_server_metrics(std::string instance_id) {
  auto collector = get_or_create_collector(instance_id);
  std::shared_lock lock(collector->lock);
  return collector->latest;
}

std::vector<TpsSample> get_tps_history(std::string instance_id) {
  auto collector = get_or_create_collector(instance_id);
  std::shared_lock lock(collector->lock);
  return {collector->tps_history.begin(), collector->tps_history.end()};
}

void stop_metrics_collection(std::string instance_id) {
  std::shared_ptr<MetricsCollector> removed;
  {
    auto& reg = registry();
    std::unique_lock lock(reg.lock);
    if (auto it = reg.collectors.find(instance_id); it != reg.collectors.end()) {
      removed = std::move(it->second);
      reg.collectors.erase(it);
    }
  }
  log::info(kTarget, "Stopped metrics collection for instance {}", instance_id);
}

}  // namespace corvane::server
