// SPDX-License-Identifier: MIT
// Whole-file writes that replace the target in one step: the content goes to
// a temporary file beside the target, is forced to disk and renamed over it,
// so readers see either the old content or the complete new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::base {

// ".{name}.{pid}.{n}.tmp" beside the target (inside it when the target has no
// final name, with "file" as the name); n counts the calls of this process.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Blocks the calling thread: for code already running on the blocking pool.
Status write_file_atomic_sync(const std::filesystem::path& target, std::span<const std::uint8_t> content);
Status write_file_atomic_sync(const std::filesystem::path& target, std::string_view content);

// The same steps run as a job on the blocking pool.
Status write_file_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> content);
Status write_file_atomic(const std::filesystem::path& target, std::string_view content);

}  // namespace corvane::base
