// SPDX-License-Identifier: MIT
// The database step of an import from another launcher: the new instance's
// row, written from the source's record, and the source's play time carried
// over to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/launchers/records.hpp"

namespace corvane::launchers {

// Where a new instance's memory comes from when the source has none: the
// settings' defaults for new instances, read before the connection is taken.
struct MemoryDefaults {
  std::function<base::Result<std::int32_t>()> memory_min;
  std::function<base::Result<std::int32_t>()> memory_max;
};

// Memory when a defaults read fails.
inline constexpr std::int32_t kFallbackMemoryMin = 2048;
inline constexpr std::int32_t kFallbackMemoryMax = 4096;

// Names the source instance across imports: its launcher's wire name, ":",
// its folder with "/" separators, no trailing "/", lower-cased.
std::string import_key(const LauncherInstance& source);

// Writes the "stopped" row of the new instance `id` named `name` in `dir`
// after the source record, then carries the source's play time over (a
// failure there is only logged: the row stays).
ForeignResult<void> insert_imported_instance(const std::string& id, const std::string& name,
                                             const std::filesystem::path& dir, const LauncherInstance& source,
                                             const MemoryDefaults& defaults);

// `insert_imported_instance` as one blocking-pool job; a job that fails is
// a `Database` error with the failure's text.
ForeignResult<void> store_imported_instance_job(std::string id, std::string name, std::filesystem::path dir,
                                                LauncherInstance source, MemoryDefaults defaults);

}  // namespace corvane::launchers
