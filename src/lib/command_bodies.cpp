// SPDX-License-Identifier: MIT
#include "lib/command_bodies.hpp"

#include "corvane/base/paths.hpp"

namespace corvane::app {

base::Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name) {
  if (file_name.find('/') != std::string::npos || file_name.find('\\') != std::string::npos ||
      file_name.find("..") != std::string::npos) {
    return std::unexpected(base::LauncherError::invalid_config("Invalid file name: path traversal detected"));
  }
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(std::move(mods.error()));
  return (*mods / file_name).string();
}

}  // namespace corvane::app
