// SPDX-License-Identifier: MIT
#include "corvane/mods/mod_files.hpp"

#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::mods {

base::Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name) {
  if (!base::is_plain_file_name(file_name)) {
    return std::unexpected(base::LauncherError::invalid_config("Invalid file name: path traversal detected"));
  }
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(std::move(mods.error()));
  return (*mods / file_name).string();
}

}  // namespace corvane::mods
