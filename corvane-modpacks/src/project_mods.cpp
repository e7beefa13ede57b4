// SPDX-License-Identifier: MIT
#include "corvane/modpacks/project_mods.hpp"

#include "corvane/base/log.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::modpacks {

void register_project_mods(const std::string& instance_id, const std::string& minecraft_version,
                           const std::vector<ProjectContentEntry>& entries) {
  auto conn = db::get_pooled_conn();
  if (!conn) return;
  for (const auto& entry : entries) {
    if (entry.kind != "mod" || !entry.mod) continue;
    const ProjectModData& mod = *entry.mod;
    auto inserted = (*conn)->execute(
        "INSERT OR REPLACE INTO mods (instance_id, slug, name, version, minecraft_version, source, "
        "source_id, "
        "download_url, file_name, file_hash, file_size, enabled, installed_at, updated_at, version_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
        instance_id, mod.slug, mod.name, mod.version, minecraft_version, mod.source, mod.source_id,
        mod.download_url, mod.file_name, mod.file_hash, mod.file_size, mod.enabled, mod.timestamp,
        mod.timestamp, mod.version_id);
    if (!inserted) {
      base::log::warn("corvane_lib::modpack_editor", "Failed to register mod '{}' in DB: {}", mod.slug,
                      inserted.error().text);
    }
  }
}

}  // namespace corvane::modpacks
