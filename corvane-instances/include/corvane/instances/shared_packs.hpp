// SPDX-License-Identifier: MIT
// Shared resource and shader packs: the data folder keeps one store of each,
// and a client start places every store pack the instance lacks into its own
// "resourcepacks" and "shaderpacks" folders (a hard link where possible, a
// copy otherwise), recording each placed file with the size and time of its
// store file in the instance's index. After the game, the files that still
// carry that size and time are removed again; a file the user put in a
// placed file's stead is left alone. Exports, conversions and transfers pass
// over the placed files, since the packs are shared, not the instance's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::instances {

// The index, relative to the instance folder.
inline constexpr std::string_view kSharedPackIndex = ".corvane/shared-packs.json";

// Milliseconds since 1970; the index form allows up to 128 bits.
__extension__ typedef unsigned __int128 PackMillis;

// One file placed by attach. `modified_ms` is the store file's modification
// time in whole milliseconds since 1970 (0 before it).
struct PlacedFile {
  std::string path;  // "<kind folder>/<file name>"
  std::uint64_t len = 0;
  PackMillis modified_ms = 0;

  bool operator==(const PlacedFile&) const = default;
};

// One entry as the index writes it: pretty-printed with two blanks per level,
// the object itself opened at `depth` levels in, "modified_ms" written in full
// even beyond 64 bits (which a JSON value tree could not hold exactly).
std::string placed_file_json(const PlacedFile& file, int depth = 0);

// The index: the placed files not removed since, in placement order.
struct Record {
  std::vector<PlacedFile> files;
};

// A missing, unreadable or malformed index reads as an empty list.
Record read_shared_packs_index(const std::filesystem::path& instance_dir);
// An empty list deletes the index; otherwise it is written atomically.
base::Status write_shared_packs_index(const std::filesystem::path& instance_dir, const Record& record);

// Removes the placed files that are still unchanged and rewrites the index
// with the ones that could not be removed; the number removed.
base::Result<std::uint64_t> detach_shared_packs(const std::filesystem::path& instance_dir);
// Detaches first, then places every store pack the instance does not have
// (also not as "<name>.disabled"). The index length afterwards, or 0 when
// nothing new had to be placed.
base::Result<std::uint64_t> attach_shared_packs(const std::filesystem::path& instance_dir);
// `attach_shared_packs` as one blocking-pool job (a failed job is a join error).
base::Result<std::uint64_t> attach_shared_packs_async(const std::filesystem::path& instance_dir);
// The blocking-pool job a start runs when it fails after attaching: detaches
// again and answers what the detach answered. It owns its copy of the path.
base::Result<std::uint64_t> detach_shared_packs_job(std::filesystem::path instance_dir);

using SharedPackPaths = std::unordered_set<std::string>;

// The `path` texts of the index's entries (each once). Blocks.
SharedPackPaths load_shared_pack_paths(const std::filesystem::path& instance_dir);

// The blocking-pool job behind `load_shared_pack_paths_async`; it owns its
// copy of the folder path.
SharedPackPaths load_shared_pack_paths_job(std::filesystem::path instance_dir);

// Runs the job on the blocking pool and waits for it; a job that fails gives
// an empty set, as an instance without shared packs does.
SharedPackPaths load_shared_pack_paths_async(const std::filesystem::path& instance_dir);

}  // namespace corvane::instances
