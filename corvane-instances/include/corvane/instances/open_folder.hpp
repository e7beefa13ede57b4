// SPDX-License-Identifier: MIT
// Opening an instance's folder, or a folder inside it, in the file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/instances/file_utils.hpp"

namespace corvane::instances {

// The canonical path of the instance folder, or of the existing item that the
// relative `subfolder` names inside it. A subfolder with a root, a drive or a
// ".." component is refused before anything is looked at; nothing is created.
base::Result<std::filesystem::path> resolve_instance_folder(std::string_view instance_id,
                                                            const std::optional<std::string>& subfolder);

// Resolves the folder and hands it to the opener's default-program service.
base::Status open_instance_folder(std::string_view instance_id, const std::optional<std::string>& subfolder,
                                  const Opener& opener);

}  // namespace corvane::instances
