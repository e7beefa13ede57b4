// SPDX-License-Identifier: MIT
// The instances component's only way into the application: a shared host the
// application implements. Every operation may be called from any thread.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace corvane::instances {

class InstanceHost {
 public:
  virtual ~InstanceHost() = default;

  // Sends a named interface event with its payload.
  virtual void emit(std::string event, nlohmann::json payload) = 0;
  // Forgets the server console, RCON and metrics state kept for the instance.
  virtual void unregister_server(std::string instance_id) = 0;
};

using SharedHost = std::shared_ptr<InstanceHost>;

}  // namespace corvane::instances
