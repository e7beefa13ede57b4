// SPDX-License-Identifier: MIT
// Bodies of the interface commands over Java runtimes and the game-version
// list. Each runs as a task on the worker pool; database statements and the
// machine scan run as jobs on the blocking pool. Refusals carry the Russian
// texts the interface shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/java_store.hpp"

namespace corvane::game {

// A java executable as the probe read it.
struct DetectedJava {
  std::string path;
  std::string version;
  std::uint32_t major_version = 0;
  std::optional<std::string> vendor;
  bool is_already_added = false;
};
CORVANE_RECORD(DetectedJava, "DetectedJava", field(&DetectedJava::path, "path"),
               field(&DetectedJava::version, "version"), field(&DetectedJava::major_version, "major_version"),
               field(&DetectedJava::vendor, "vendor"),
               field(&DetectedJava::is_already_added, "is_already_added"))

struct JavaCompatible {};
CORVANE_RECORD(JavaCompatible, "Compatible")
struct JavaNewerThanNeeded {
  std::string message;
};
CORVANE_RECORD(JavaNewerThanNeeded, "Warning", field(&JavaNewerThanNeeded::message, "message"))
struct JavaIncompatible {
  std::string message;
};
CORVANE_RECORD(JavaIncompatible, "Incompatible", field(&JavaIncompatible::message, "message"))

// Whether a runtime suits a game version, tagged by "status".
struct JavaCompatibility : std::variant<JavaCompatible, JavaNewerThanNeeded, JavaIncompatible> {
  using variant::variant;
};
CORVANE_VARIANT(JavaCompatibility, "JavaCompatibility", internal("status"), alt("Compatible", "Compatible"),
                alt("Warning", "Warning"), alt("Incompatible", "Incompatible"))

// One cached row of the game's version list.
struct CachedMinecraftVersion {
  std::string id;
  std::string type;
  std::string release_time;
  std::string url;
  std::int32_t java_version = 0;
};
CORVANE_RECORD(CachedMinecraftVersion, "CachedMinecraftVersion", field(&CachedMinecraftVersion::id, "id"),
               field(&CachedMinecraftVersion::type, "type"),
               field(&CachedMinecraftVersion::release_time, "release_time"),
               field(&CachedMinecraftVersion::url, "url"),
               field(&CachedMinecraftVersion::java_version, "java_version"))

Result<std::vector<JavaInstallation>> list_java_installations();
// Reads the runtime at `path` without registering it.
Result<DetectedJava> validate_java_path(const std::string& path);
// Reads and registers the runtime; the path must name the java executable.
Result<DetectedJava> add_custom_java(const std::string& path);
// Runtimes found on the machine, highest major first; never fails.
std::vector<DetectedJava> scan_system_java();
JavaCompatibility check_java_compatibility_for_path(const std::string& java_path,
                                                    const std::string& minecraft_version);
// Downloads the runtime of the major even when one is installed; the
// executable's path as text.
Result<std::string> install_java(std::uint32_t version, const download::DownloadManager& downloads,
                                 const AdoptiumSource& source);
// Every cached game version, latest release time first, after the cache was
// brought up to date.
Result<std::vector<CachedMinecraftVersion>> fetch_minecraft_versions();

}  // namespace corvane::game
