// SPDX-License-Identifier: MIT
// Backup archives (tar compressed with zstd) and the entries a backup holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::backup {

struct BackupEntryPaths {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// What a backup of an instance holds, relative to its folder. A server
// instance passes the text of its server.properties file.
BackupEntryPaths backup_entry_paths(const std::optional<std::string>& server_properties, bool include_worlds);

// Writes `archive` (created or truncated) as a zstd-compressed tar holding each
// listed file under its path relative to `base`, in list order. Files outside
// `base` are left out, missing files skipped; any other failure stops the
// writing. Answers the total size of the files written. Blocks.
base::Result<std::uint64_t> write_backup_archive(const std::filesystem::path& base,
                                                 const std::vector<std::filesystem::path>& files,
                                                 const std::filesystem::path& archive);

// The same archive written as "<target>.part" and renamed onto `target` only
// when complete, so `target` is the whole new archive or left as it was.
// Runs as one job on the blocking pool.
base::Status write_backup_archive_atomically(const std::filesystem::path& target,
                                             const std::filesystem::path& base,
                                             const std::vector<std::filesystem::path>& files);

// The folders of a backup that hold the game's worlds, so a restore can leave
// them out.
std::vector<std::string> world_backup_paths(const std::optional<std::string>& server_properties);

}  // namespace corvane::backup
