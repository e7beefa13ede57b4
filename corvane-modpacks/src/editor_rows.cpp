// SPDX-License-Identifier: MIT
#include "corvane/modpacks/editor_rows.hpp"

#include "corvane/base/log.hpp"

namespace corvane::modpacks {

base::Result<ModpackProject> project_summary_from_row(const db::Row& row) {
  ModpackProject p;
  if (auto ok = row.read(p.id, p.name, p.version, p.minecraft_version, p.loader, p.loader_version, p.author,
                         p.description, p.icon_path);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  if (auto ok = row.read_at(11, p.mods_count); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = row.read_at(9, p.created_at, p.updated_at); !ok)
    return std::unexpected(std::move(ok.error()));
  return p;
}

base::Result<ModpackProjectMod> project_mod_from_row(const db::Row& row) {
  ModpackProjectMod m;
  if (auto ok = row.read(m.id, m.mod_id, m.slug, m.name, m.version, m.filename, m.sha256, m.size, m.source,
                         m.source_id, m.source_version_id, m.download_url, m.icon_url, m.required, m.side,
                         m.sort_order, m.created_at, m.content_type, m.file_hash, m.enabled);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return m;
}

base::Result<ProjectOptionalGroup> optional_group_from_row(const db::Row& row) {
  ProjectOptionalGroup g;
  if (auto ok = row.read(g.id, g.name, g.description, g.selection_type, g.sort_order); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return g;
}

base::Result<ProjectOptionalGroupMod> optional_assignment_from_row(const db::Row& row) {
  ProjectOptionalGroupMod a;
  auto conflicts = row.get<std::optional<std::string>>(3);
  if (!conflicts) return std::unexpected(std::move(conflicts.error()));
  if (*conflicts) {
    auto list = base::codec::from_json<std::vector<std::string>>(**conflicts);
    if (list) {
      a.conflicts_with = std::move(*list);
    } else {
      // The group still opens; the user sees the mod without its conflicts.
      base::log::warn("corvane_lib::modpack_editor", "[modpack_editor] Invalid conflicts JSON '{}': {}",
                      **conflicts, list.error());
    }
  }
  if (auto ok = row.read(a.mod_id, a.default_enabled, a.note); !ok)
    return std::unexpected(std::move(ok.error()));
  return a;
}

}  // namespace corvane::modpacks
