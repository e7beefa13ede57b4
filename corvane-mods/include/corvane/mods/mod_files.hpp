// SPDX-License-Identifier: MIT
// Files of an instance's mods folder.
#pragma once

#include <string>

#include "corvane/base/error.hpp"

namespace corvane::mods {

// `get_mod_file_path`: the path of a file in the instance's mods folder; the
// name must be one plain file name.
base::Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name);

}  // namespace corvane::mods
