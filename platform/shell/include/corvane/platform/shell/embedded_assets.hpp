// SPDX-License-Identifier: MIT
// The interface page built into this program (library corvane-ui-assets,
// generated from the page's build output when the program is built).
#pragma once

#include "corvane/platform/shell/assets.hpp"

namespace corvane::platform::shell {

const AssetTable& embedded_assets();

}  // namespace corvane::platform::shell
