// SPDX-License-Identifier: MIT
#include "corvane/instances/child_registry.hpp"

namespace corvane::instances {

bool ChildRegistry::reserve(const std::string& id) {
  std::lock_guard lock(mutex_);
  return entries_.try_emplace(id).second;
}

void ChildRegistry::release_reservation(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(id); it != entries_.end() && !it->second) entries_.erase(it);
}

void ChildRegistry::insert(const std::string& id, RegisteredChild game) {
  std::lock_guard lock(mutex_);
  entries_[id] = std::move(game);
}

std::optional<RegisteredChild> ChildRegistry::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<RegisteredChild> ChildRegistry::take(const std::string& id,
                                                   std::optional<std::uint64_t> generation) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || !it->second) return std::nullopt;
  if (generation && it->second->generation != *generation) return std::nullopt;
  RegisteredChild game = std::move(*it->second);
  entries_.erase(it);
  return game;
}

std::optional<RegisteredChild> ChildRegistry::take_then(
    const std::string& id, const std::function<void(const RegisteredChild&)>& under_lock) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || !it->second) return std::nullopt;
  RegisteredChild game = std::move(*it->second);
  entries_.erase(it);
  under_lock(game);
  return game;
}

bool ChildRegistry::contains(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(id);
}

std::size_t ChildRegistry::size() const {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const auto& [id, game] : entries_) running += game.has_value();
  return running;
}

std::vector<std::pair<std::string, RegisteredChild>> ChildRegistry::drain() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, RegisteredChild>> out;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second) {
      ++it;
      continue;
    }
    out.emplace_back(it->first, std::move(*it->second));
    it = entries_.erase(it);
  }
  return out;
}

}  // namespace corvane::instances
