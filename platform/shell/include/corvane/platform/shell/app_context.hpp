// SPDX-License-Identifier: MIT
// The application context handed to the shell: the embedded page and the
// policy it is served under.
#pragma once

#include <string>

#include "corvane/platform/shell/assets.hpp"

namespace corvane::platform::shell {

struct AppContext {
  const AssetTable* assets = nullptr;
  std::string policy;
};

}  // namespace corvane::platform::shell
