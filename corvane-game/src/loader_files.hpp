// SPDX-License-Identifier: MIT
// File-system steps the loader installers share. Existence tests that fail
// count as "absent" and removals that fail are ignored: an installer then
// simply fetches or writes the file again.
#pragma once

#include <filesystem>
#include <system_error>

#include "corvane/base/error.hpp"

namespace corvane::game::loader_files {

inline bool exists_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Creates the folder with its missing parents; Io naming the folder otherwise.
inline base::Status create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(base::LauncherError::from_error_code(ec, folder.string()));
  return {};
}

}  // namespace corvane::game::loader_files
