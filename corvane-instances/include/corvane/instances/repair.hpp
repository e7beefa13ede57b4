// SPDX-License-Identifier: MIT
// The repair of an installed instance: refused while the instance runs,
// installs, resets or is already being repaired; otherwise the row is marked
// installing and a background task checks each layer in turn (Java, game
// files, a vanilla server's jar, the mod loader) and installs again only what
// is missing or wrong. The outcome reaches the row and the interface's events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

// Whether the application has a running game or server process registered
// under the instance id.
using ProcessLookup = std::function<bool(const std::string& instance_id)>;

// What a repair task uses; it outlives the call that starts it.
struct RepairRoles {
  std::shared_ptr<base::events::EventSink> events;
  std::shared_ptr<Downloads> downloads;
  base::rt::Pool* pool = nullptr;
};

// Runs the guards, marks the row installing, announces "instance-repairing"
// and starts the repair task on the pool; answers before any check is made.
// The task writes the outcome to the row, announces it and then unregisters
// "instance-repair-{id}".
Status start_instance_repair(const std::string& instance_id, const RepairRoles& roles,
                             const ProcessLookup& process_running);

// The largest loader profile a repair reads, in bytes.
inline constexpr std::uintmax_t kMaxLoaderProfileBytes = 4 * 1024 * 1024;

// Whether an entry of the instance's versions folder is a Forge of the game
// version (and of the loader version, when one is set and not blank); no when
// the folder is missing or can't be listed.
bool forge_install_present(const std::filesystem::path& versions, std::string_view game_version,
                           const std::optional<std::string>& loader_version);

// The loader version the instance's NeoForge, Fabric or Quilt profile names;
// none when the profile is missing, a link, a directory, larger than
// `kMaxLoaderProfileBytes`, unreadable or not JSON naming a version.
std::optional<std::string> read_installed_loader_version(const std::filesystem::path& dir, LoaderType loader,
                                                         std::string_view game_version);

// Checks and repairs one instance; blocking.
Status verify_and_repair_instance(const Instance& instance, base::events::EventSink& events,
                                  Downloads& downloads, const base::rt::CancellationToken& cancel,
                                  const std::string& operation_id);

}  // namespace corvane::instances
