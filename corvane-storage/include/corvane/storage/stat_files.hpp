// SPDX-License-Identifier: MIT
// File sizes for the page, many paths in one call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::storage {

// The folders the page may ask about: the data folder and every instance's
// own folder as the instances table records it.
base::Result<std::vector<std::filesystem::path>> stat_allowed_roots();

// Position for position the size of each path (links followed), 0 for a path
// that cannot be examined. The paths come from the page, so each must lie in
// one of the launcher's folders (after links are resolved); any other path
// fails the whole call with InvalidConfig and nothing is examined.
base::Result<std::vector<std::uint64_t>> stat_files_batch(const std::vector<std::string>& paths);

}  // namespace corvane::storage
