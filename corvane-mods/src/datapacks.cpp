// SPDX-License-Identifier: MIT
#include "corvane/mods/datapacks.hpp"

#include "corvane/base/utils.hpp"

namespace corvane::mods {

namespace fs = std::filesystem;

std::uint64_t count_world_datapacks(const fs::path& world) {
  std::error_code ec;
  fs::directory_iterator it(world / "datapacks", ec);
  if (ec) return 0;
  std::uint64_t count = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!base::path_to_string_lossy(it->path().filename()).starts_with('.')) ++count;
  }
  return count;
}

}  // namespace corvane::mods
