// SPDX-License-Identifier: MIT
// Which files of an instance the shared resource and shader packs placed
// there, read from the instance's shared-pack index. Exports, conversions and
// transfers pass over these files, since the packs are shared, not the
// instance's own.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>

namespace corvane::instances {

// The index, relative to the instance folder.
inline constexpr std::string_view kSharedPackIndex = ".corvane/shared-packs.json";

using SharedPackPaths = std::unordered_set<std::string>;

// The `path` texts of the index's `files` entries (each once). A missing or
// unreadable index, or one of another form, gives an empty set. Blocks.
SharedPackPaths load_shared_pack_paths(const std::filesystem::path& instance_dir);

// The blocking-pool job behind `load_shared_pack_paths_async`; it owns its
// copy of the folder path.
SharedPackPaths load_shared_pack_paths_job(std::filesystem::path instance_dir);

// Runs the job on the blocking pool and waits for it; a job that fails gives
// an empty set, as an instance without shared packs does.
SharedPackPaths load_shared_pack_paths_async(const std::filesystem::path& instance_dir);

}  // namespace corvane::instances
