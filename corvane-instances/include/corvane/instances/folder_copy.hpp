// SPDX-License-Identifier: MIT
// Copying one instance folder into a new instance's folder, without the
// bookkeeping that belongs to the source alone (backups, a reset's copy, the
// launch tracker's history and a modpack update's working data).
#pragma once

#include <filesystem>
#include <system_error>

#include "corvane/base/error.hpp"

namespace corvane::instances {

// True when the entry, given by its path relative to the instance folder, is
// left out of a copy.
bool is_excluded_from_copy(const std::filesystem::path& relative);

// Copies `source` into `target` (created with its parents), replacing files
// of the same name. The first failure stops the copy and is returned; what was
// copied stays.
std::error_code copy_instance_tree(const std::filesystem::path& source_root,
                                   const std::filesystem::path& relative,
                                   const std::filesystem::path& target_root);

// The copy as one job on the blocking pool: Io for a failed copy, Join for a
// failed job.
base::Status copy_instance_folder(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace corvane::instances
