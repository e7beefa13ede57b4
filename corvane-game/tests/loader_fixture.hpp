// SPDX-License-Identifier: MIT
// What the loader tests share.
#pragma once

#include <string>
#include <vector>

#include "corvane/game/loader_records.hpp"

namespace corvane::game::testing {

// The versions of loader entries in their order, an unstable one marked "?".
inline std::vector<std::string> stable_marked(const std::vector<FabricLoader>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.version + (e.stable ? "" : "?"));
  return out;
}

}  // namespace corvane::game::testing
