// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/key.hpp"

#include <cstdlib>

// The build supplies the configured key (empty unless the build sets one).
#ifndef CORVANE_CURSEFORGE_API_KEY
#define CORVANE_CURSEFORGE_API_KEY ""
#endif

namespace corvane::catalog {

const std::string& curseforge_api_key() {
  static const std::string key = [] {
    if (const char* from_env = std::getenv("CURSEFORGE_API_KEY")) return std::string(from_env);
    return std::string(CORVANE_CURSEFORGE_API_KEY);
  }();
  return key;
}

}  // namespace corvane::catalog
