// SPDX-License-Identifier: MIT
// The repair of an installed instance: refused while the instance runs,
// installs, resets or is already being repaired; otherwise the row is marked
// installing and a background task checks each layer in turn (Java, game
// files, a vanilla server's jar, the mod loader) and installs again only what
// is missing or wrong. The outcome reaches the row and the interface's events.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

// Whether the application has a running game or server process registered
// under the instance id.
using ProcessLookup = std::function<bool(const std::string& instance_id)>;

// Runs the guards, marks the row installing, announces "instance-repairing"
// and starts the repair task on the host's pool; answers before any check is
// made. The task writes the outcome to the row, announces it and then
// unregisters "instance-repair-{id}".
Status start_instance_repair(const std::string& instance_id, SharedHost host,
                             const ProcessLookup& process_running);

// Checks and repairs one instance; blocking.
Status verify_and_repair_instance(const Instance& instance, SharedHost host,
                                  const base::rt::CancellationToken& cancel, const std::string& operation_id);

}  // namespace corvane::instances
