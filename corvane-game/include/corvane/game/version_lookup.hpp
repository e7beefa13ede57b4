// SPDX-License-Identifier: MIT
// Finding a version's record on disk by id and reading it complete: unsafe
// libraries dropped, merged with the record it inherits from.
#pragma once

#include <filesystem>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"

namespace corvane::game {

// The shared record file of the id, else the first instance copy
// (instances/<entry>/versions/<id>/<id>.json in listing order); InvalidConfig
// "Version {} JSON not found" when there is none. Blocking.
base::Result<std::filesystem::path> locate_version_json(std::string_view id);

// The complete record of the id. Blocking.
base::Result<VersionJson> load_version_json(std::string_view id);

// As load_version_json for callers on the worker pool: the lookup runs as a
// job on the blocking pool, and a missing parent says how to fix it.
base::Result<VersionJson> load_version_json_async(std::string_view id);

// Reads a record file: Io when unreadable or not UTF-8, Json when it is not a
// version record; unsafe libraries are dropped.
base::Result<VersionJson> read_version_file(const std::filesystem::path& path);

}  // namespace corvane::game
