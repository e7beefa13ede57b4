// SPDX-License-Identifier: MIT
// The instance commands that reach the desktop (its opener, VS Code), bound
// to the platform's implementations, in the form the command table takes:
// one argument per page parameter.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/instances/file_utils.hpp"

namespace corvane::instances::commands {

// The desktop's opener as the platform layer provides it.
Opener desktop_opener();

// The current picture's path as a JSON string, or JSON null when there is none.
base::Result<nlohmann::json> get_instance_image(std::string id);

base::Status open_instance_folder(std::string id, std::optional<std::string> subfolder);
base::Status open_folder_in_vscode(std::string instance_id);
base::Status open_file_in_vscode(std::string instance_id, std::string relative_path);
base::Status open_file_in_editor(std::string instance_id, std::string relative_path);
base::Status reveal_instance_file(std::string instance_id, std::string relative_path);

}  // namespace corvane::instances::commands
