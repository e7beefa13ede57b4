// SPDX-License-Identifier: MIT
#include "corvane/instances/generation.hpp"

#include <iterator>
#include <optional>

namespace corvane::instances {

namespace {
// Above this many pending requests, requests of superseded launches are dropped
// before a new one is added, so abandoned requests cannot pile up.
constexpr std::size_t kPruneAt = 64;
}  // namespace

std::uint64_t LaunchGenerationRegistry::register_launch(const std::string& instance_id) {
  std::lock_guard lock(mutex_);
  const std::uint64_t generation = ++last_generation_;
  std::optional<std::uint64_t> replaced;
  if (auto it = current_.find(instance_id); it != current_.end()) replaced = it->second;
  current_[instance_id] = generation;
  for (auto it = stop_requests_.lower_bound({instance_id, 0});
       it != stop_requests_.end() && it->first == instance_id;) {
    it = (replaced && it->second == *replaced) ? std::next(it) : stop_requests_.erase(it);
  }
  return generation;
}

bool LaunchGenerationRegistry::is_current_launch(const std::string& instance_id,
                                                 std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  auto it = current_.find(instance_id);
  return it != current_.end() && it->second == generation;
}

void LaunchGenerationRegistry::mark_stop_requested(const std::string& instance_id) {
  std::lock_guard lock(mutex_);
  auto it = current_.find(instance_id);
  if (it == current_.end()) return;
  if (stop_requests_.size() >= kPruneAt) {
    std::erase_if(stop_requests_, [&](const auto& pair) {
      auto cur = current_.find(pair.first);
      return cur == current_.end() || cur->second != pair.second;
    });
  }
  stop_requests_.emplace(instance_id, it->second);
}

bool LaunchGenerationRegistry::take_stop_request(const std::string& instance_id, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  return stop_requests_.erase({instance_id, generation}) > 0;
}

LaunchGenerationRegistry& launch_generations() {
  static LaunchGenerationRegistry registry;
  return registry;
}

}  // namespace corvane::instances
