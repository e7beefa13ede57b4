// SPDX-License-Identifier: MIT
// Bringing an instance whose row exists to a launchable state: a Java runtime
// and the game files fetched side by side, then the mod loader, then a
// server's default files. Progress goes to the interface as
// "instance-install-progress" and to the row's `installation_step`; the row's
// `status` is left to whoever runs the installation.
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
#include "corvane/instances/host.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

inline constexpr std::string_view kInstallationLogTarget = "corvane_instances::installation";
inline constexpr std::int32_t kDefaultServerPort = 25565;

// "Vanilla", "Forge", "NeoForge", "Fabric", "Quilt".
std::string_view loader_display_name(LoaderType loader);

// The whole installation; blocking. Fails with the first failing stage's error
// (the game files' error before Java's) or OperationCancelled.
Status install_instance(Instance instance, base::events::EventSink& events, Downloads& downloads,
                        base::rt::CancellationToken cancel, std::string operation_id);

// Writes `eula.txt` (not accepted) and the default `server.properties` of a
// server folder, each only when missing; existing files are never changed.
Status ensure_server_files(const std::filesystem::path& folder, std::optional<std::int32_t> port,
                           std::string_view name);
// Copies the version's shared server jar to `server.jar` in the folder,
// replacing one that is there.
Status copy_shared_server_jar(std::string_view version, const std::filesystem::path& dir);
// The seventeen lines of a new server's `server.properties`.
std::string default_server_properties(std::int32_t port, std::string_view name);
// The same lines with another second (comment) line and message of the day.
std::string server_properties_text(std::int32_t port, std::string_view comment, std::string_view motd);
// Writes `eula.txt` saying the EULA is not accepted yet, unless the file is
// there (a failed existence check counts as missing).
Status create_eula_file(const std::filesystem::path& folder);

// Small writes of an instance's installation state, each one UPDATE on the
// blocking pool that also stamps `updated_at`. Callers go on whatever happens:
// a missing connection or a failed statement changes nothing and says nothing.
void set_installation_step(const std::string& id, std::string_view step);
void set_loader_version(const std::string& id, std::string_view version);

// The loader to install and the instance whose folder receives it.
struct LoaderTarget {
  // The loader installers write to this instance's folder...
  std::string instance_id;
  // ...and the server installers to this one (the same folder for an
  // instance in its usual place).
  std::filesystem::path dir;
  std::string game_version;
  LoaderType loader = LoaderType::Vanilla;
  std::optional<std::string> loader_version;
  bool is_server = false;
};

// Where a server's Java is to come from; asked only when a server installer
// runs.
using JavaSource = std::function<Result<std::filesystem::path>()>;

// Installs the loader (not vanilla) of an installation, a repair or a
// conversion. A Fabric or Quilt server comes from its own server installer
// run with the Java `java` gives, a failure of which is InvalidConfig with
// the installer's text; everything else (clients, Forge and NeoForge
// servers) from the loader installers, whose error is passed on and whose
// progress goes out as "instance-install-progress".
Status install_loader_for(const LoaderTarget& target, base::events::EventSink& events,
                          const download::DownloadManager& downloads,
                          const base::rt::CancellationToken& cancel, const JavaSource& java);
// The same for an instance into its own folder, with the Java at hand.
Status install_loader_for(const Instance& instance, base::events::EventSink& events,
                          const download::DownloadManager& downloads,
                          const base::rt::CancellationToken& cancel, const std::filesystem::path& java);

}  // namespace corvane::instances
