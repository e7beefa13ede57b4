// SPDX-License-Identifier: MIT
// The command tables: the rows each library declares beside its code.

#include <array>

#include "corvane/accounts/commands.hpp"
#include "corvane/catalog/curseforge/commands.hpp"
#include "corvane/desktop/commands.hpp"
#include "corvane/diagnostics/commands.hpp"
#include "corvane/game/commands.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/logs/commands.hpp"
#include "corvane/mods/commands.hpp"
#include "corvane/p2p/commands.hpp"
#include "corvane/server/commands.hpp"
#include "corvane/settings/commands.hpp"
#include "corvane/storage/commands.hpp"
#include "corvane/telemetry/commands.hpp"
#include "corvane/updates/commands.hpp"
#include "dispatch/dispatch.hpp"

namespace corvane::app {

std::span<const std::span<const CommandRow>> command_tables() {
  // The page's generated type names are numbered in the order the rows are
  // read (two records are called SystemInfo); the log analysis comes first so
  // that it keeps the plain name.
  static const std::array tables = {logs::command_rows(),      storage::command_rows(),
                                    settings::command_rows(),  game::command_rows(),
                                    instances::command_rows(), accounts::command_rows(),
                                    mods::command_rows(),      p2p::command_rows(),
                                    desktop::command_rows(),   telemetry::command_rows(),
                                    updates::command_rows(),   diagnostics::command_rows(),
                                    server::command_rows(),    catalog::curseforge::command_rows()};
  return tables;
}

}  // namespace corvane::app
