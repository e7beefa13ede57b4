// SPDX-License-Identifier: MIT
// The bodies of the commands that start, restart and stop games.
#pragma once

#include <string>

#include "corvane/base/error.hpp"

namespace corvane::app {

base::Status start_instance(std::string id);
// Stops what runs for the instance, waits half a second and starts it again.
base::Status relaunch_instance(std::string id);
base::Status stop_instance(std::string id);
base::Status graceful_stop_server(std::string id);

}  // namespace corvane::app
