// SPDX-License-Identifier: MIT
// The registry of the games and servers this run of the launcher started:
// instance id to its running child. One per application, created at start-up
// and shared by the launch, the stops, the deletion of an instance and the
// program's exit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/platform/process.hpp"

namespace corvane::instances {

// One running game as the registry holds it.
struct RegisteredChild {
  std::shared_ptr<platform::Child> child;
  pid_t pid = -1;
  std::uint64_t generation = 0;
  bool is_server = false;
};

// An id is also held while a launch of it is under way, so that two starts of
// one instance can't both pass the checks.
class ChildRegistry {
 public:
  ChildRegistry() = default;
  ChildRegistry(const ChildRegistry&) = delete;
  ChildRegistry& operator=(const ChildRegistry&) = delete;

  // Claims the id for a launch; false when a launch or a game of it is there.
  bool reserve(const std::string& id);
  // Gives a claim back after a failed launch (a running game stays).
  void release_reservation(const std::string& id);
  // Turns the claim into the running game.
  void insert(const std::string& id, RegisteredChild game);
  std::optional<RegisteredChild> find(const std::string& id) const;
  // Takes the game out; with a generation, only when the entry is of that launch.
  std::optional<RegisteredChild> take(const std::string& id, std::optional<std::uint64_t> generation = {});
  // Takes the game out and runs `under_lock` on it before anyone else can
  // reach the id (a stop records its request there, before the kill).
  std::optional<RegisteredChild> take_then(const std::string& id,
                                           const std::function<void(const RegisteredChild&)>& under_lock);
  bool contains(const std::string& id) const;
  std::size_t size() const;
  // Takes every running game out, in id order; claims of launches under way stay.
  std::vector<std::pair<std::string, RegisteredChild>> drain();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::optional<RegisteredChild>> entries_;  // none: a launch under way
};

}  // namespace corvane::instances
