// SPDX-License-Identifier: MIT
#include "corvane/mods/cancelled_install.hpp"

#include "corvane/base/log.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::mods {

namespace {
constexpr std::string_view kLog = "corvane_modpacks::modpacks::install";
}  // namespace

void cleanup_cancelled_install(std::string_view instance_id) {
  auto conn = db::get_pooled_conn();
  if (!conn) return;
  auto tx = db::begin_immediate_transaction(**conn);
  if (!tx) {
    base::log::error(kLog, "Failed to begin transaction for cleanup of {}: {}", instance_id, tx.error().text);
    return;
  }
  for (std::string_view sql : {
           "DELETE FROM mod_dependencies WHERE mod_id IN (SELECT id FROM mods WHERE instance_id = ?1)",
           "DELETE FROM mods WHERE instance_id = ?1",
           "DELETE FROM instances WHERE id = ?1",
       }) {
    if (auto done = (*conn)->execute(sql, instance_id); !done) {
      // The guard rolls back every deletion made so far.
      base::log::error(kLog, "Failed to cleanup cancelled instance {} from DB: {}", instance_id,
                       done.error().text);
      return;
    }
  }
  // A failed commit leaves the guard armed, which rolls back.
  (void)tx->commit();
}

}  // namespace corvane::mods
