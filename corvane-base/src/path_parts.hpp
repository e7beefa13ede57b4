// SPDX-License-Identifier: MIT
// Splitting a path into its folder and final name, shared by the path checks
// and the atomic write's temporary names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::base::detail {

// Trailing separators and trailing "." components don't count. There is no
// parent for the empty path and the root, and no name when the last component
// is "." or ".."; a bare name has the empty path as parent.
struct PathParts {
  std::optional<std::filesystem::path> parent;
  std::optional<std::string> name;
};

PathParts split_last_component(const std::filesystem::path& path);

}  // namespace corvane::base::detail
