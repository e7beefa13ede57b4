// SPDX-License-Identifier: MIT
// Launch generations: every launch of an instance gets a number that no other
// launch in this run of the application gets. A process watcher uses its
// number to learn whether its launch is still the instance's latest one (only
// then may it touch the instance's status) and whether a stop of its process
// was asked for (then the exit is a requested stop, not a crash).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace corvane::instances {

class LaunchGenerationRegistry {
 public:
  // A new generation for a launch about to start. Stop requests of the
  // instance's older launches go, except the one of the launch just replaced:
  // its watcher may still be waiting for the old process to end.
  std::uint64_t register_launch(const std::string& instance_id);
  bool is_current_launch(const std::string& instance_id, std::uint64_t generation) const;
  // Records a stop of the instance's current launch; nothing when it has none.
  void mark_stop_requested(const std::string& instance_id);
  // Removes the request and tells whether it was there.
  bool take_stop_request(const std::string& instance_id, std::uint64_t generation);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> current_;
  std::set<std::pair<std::string, std::uint64_t>> stop_requests_;
  std::uint64_t last_generation_ = 0;
};

// The application's one registry.
LaunchGenerationRegistry& launch_generations();

}  // namespace corvane::instances
