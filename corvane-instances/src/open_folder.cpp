// SPDX-License-Identifier: MIT
#include "corvane/instances/open_folder.hpp"

#include "corvane/base/utils.hpp"
#include "corvane/instances/store.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

Result<fs::path> resolve_instance_folder(std::string_view instance_id,
                                         const std::optional<std::string>& subfolder) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  const fs::path folder(instance->dir);
  fs::path target = folder;
  if (subfolder) {
    if (!base::is_confined_relative_path(*subfolder)) {
      return std::unexpected(
          LauncherError::invalid_config("Invalid subfolder path: path traversal detected"));
    }
    target /= fs::path(*subfolder);
  }
  if (!exists_on_disk(target)) {
    return std::unexpected(
        LauncherError::not_found("Folder not found: " + base::path_to_string_lossy(target)));
  }
  return canonical_inside(target, folder);
}

Status open_instance_folder(std::string_view instance_id, const std::optional<std::string>& subfolder,
                            const Opener& opener) {
  auto folder = resolve_instance_folder(instance_id, subfolder);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return hand_to_opener(opener.open_with_default_app, *folder);
}

}  // namespace corvane::instances
