// SPDX-License-Identifier: MIT
// The registry of known Java runtimes (`java_installations`) and the active
// runtime chosen per Java major (the settings key "active_java_{major}").
// Every function takes its own pooled connection and blocks: asynchronous
// callers run each call as one job on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/game/java_rows.hpp"

namespace corvane::game {

using base::Result;
using base::Status;

// What a registration writes, in column order.
struct JavaInstallationRecord {
  std::string version;  // the major as decimal text
  std::string path;     // the java executable
  std::string vendor;
  std::string architecture;
  bool is_auto_installed = false;
};

// One registered runtime, row for row.
struct JavaInstallation {
  std::int64_t id = 0;
  std::string version;
  std::string path;
  std::optional<std::string> vendor;
  std::optional<std::string> architecture;
  bool is_auto_installed = false;
  std::string installed_at;
};
CORVANE_RECORD(JavaInstallation, "JavaInstallation", field(&JavaInstallation::id, "id"),
               field(&JavaInstallation::version, "version"), field(&JavaInstallation::path, "path"),
               field(&JavaInstallation::vendor, "vendor"),
               field(&JavaInstallation::architecture, "architecture"),
               field(&JavaInstallation::is_auto_installed, "is_auto_installed"),
               field(&JavaInstallation::installed_at, "installed_at"))

// Registers a runtime once per path: a later registration of the same path
// replaces version, vendor and architecture, keeps id and installed_at, and
// never clears the auto-installed flag.
Status upsert_java_installation(const JavaInstallationRecord& record);

// Paths registered under the major: self-installed runtimes first, each group
// in registration order.
Result<std::vector<std::string>> find_java_paths_for_major(std::string_view major);

// Exact (case-sensitive) comparison with the stored paths.
Result<bool> is_java_path_registered(std::string_view path);

// Every registered path; none when the database can't be asked at all.
std::optional<std::unordered_set<std::string>> registered_java_paths();

// The runtime pinned for the major; every failure reads as none.
std::optional<std::string> get_active_java(std::uint32_t major);

// Commands answered in the dispatcher's call.
Status set_active_java(std::uint32_t major_version, const std::string& java_path);
Result<std::vector<JavaInstallationEntry>> get_java_for_version(std::uint32_t major_version);
// Distinct majors in the text order of the stored column (17, 21, 8).
Result<std::vector<std::uint32_t>> get_installed_java_major_versions();

// Every row, highest version text first.
Result<std::vector<JavaInstallation>> read_java_installations();

}  // namespace corvane::game
