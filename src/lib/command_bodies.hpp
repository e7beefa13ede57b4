// SPDX-License-Identifier: MIT
// Command bodies that bind a feature module's operations to the program's
// process-wide state.
#pragma once

#include <string>

#include "corvane/base/error.hpp"

namespace corvane::app {

// The path of a file in an instance's mods folder; the name must be a plain
// file name.
base::Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name);

}  // namespace corvane::app
