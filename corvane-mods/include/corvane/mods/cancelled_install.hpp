// SPDX-License-Identifier: MIT
// The database side of undoing a cancelled modpack installation.
#pragma once

#include <string_view>

namespace corvane::mods {

// Removes the instance's mod dependency rows, its mods rows and its instance
// row in one write transaction, so other connections never see a partly
// removed instance. Any failure is logged and leaves the database unchanged;
// without a connection nothing happens. Blocking: run it on the blocking pool.
void cleanup_cancelled_install(std::string_view instance_id);

}  // namespace corvane::mods
