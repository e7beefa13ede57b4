// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvane::mods {

// Entries of the world's "datapacks" folder (files and folders alike) whose
// names do not begin with "."; 0 when the folder can't be listed.
std::uint64_t count_world_datapacks(const std::filesystem::path& world);

}  // namespace corvane::mods
