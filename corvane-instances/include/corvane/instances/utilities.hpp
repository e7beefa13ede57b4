// SPDX-License-Identifier: MIT
// Bringing the instance rows back in line with the processes that really run
// after the launcher was closed or crashed while games ran.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::instances {

struct AdoptedSession {
  std::string id;
  std::string name;
  std::uint32_t pid = 0;
  bool is_client = false;
};

// True when a process with this id exists (also one of another user).
bool is_process_alive(std::uint32_t pid);
// True when the process runs the Java launcher.
bool is_java_process(std::uint32_t pid);

// Adopts live game processes, releases rows whose process is gone, resets
// rows stuck in a transition and marks interrupted installations as failed.
base::Result<std::vector<AdoptedSession>> adopt_running_sessions();

}  // namespace corvane::instances
