// SPDX-License-Identifier: MIT
// The modpack editor's stored projects: the records its commands answer and
// the readers of its project, project-mod, optional-group and assignment rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::modpacks {

// One project as the project list shows it, with the number of its mods.
struct ModpackProject {
  std::string id;
  std::string name;
  std::string version;
  std::string minecraft_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> author;
  std::optional<std::string> description;
  std::optional<std::string> icon_path;
  std::uint32_t mods_count = 0;
  std::string created_at;
  std::string updated_at;
};
CORVANE_RECORD(ModpackProject, "ModpackProject", field(&ModpackProject::id, "id"),
               field(&ModpackProject::name, "name"), field(&ModpackProject::version, "version"),
               field(&ModpackProject::minecraft_version, "minecraft_version"),
               field(&ModpackProject::loader, "loader"),
               field(&ModpackProject::loader_version, "loader_version"),
               field(&ModpackProject::author, "author"), field(&ModpackProject::description, "description"),
               field(&ModpackProject::icon_path, "icon_path"),
               field(&ModpackProject::mods_count, "mods_count"),
               field(&ModpackProject::created_at, "created_at"),
               field(&ModpackProject::updated_at, "updated_at"))

// One row of `modpack_project_mods`, fields in column order.
struct ModpackProjectMod {
  std::int64_t id = 0;
  std::string mod_id;
  std::string slug;
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> filename;
  std::optional<std::string> sha256;
  std::optional<std::int64_t> size;
  std::string source;
  std::optional<std::string> source_id;
  std::optional<std::string> source_version_id;
  std::optional<std::string> download_url;
  std::optional<std::string> icon_url;
  bool required = false;
  std::string side;
  std::int32_t sort_order = 0;
  std::string created_at;
  std::string content_type;
  std::optional<std::string> file_hash;
  bool enabled = false;
};
CORVANE_RECORD(ModpackProjectMod, "ModpackProjectMod", field(&ModpackProjectMod::id, "id"),
               field(&ModpackProjectMod::mod_id, "mod_id"), field(&ModpackProjectMod::slug, "slug"),
               field(&ModpackProjectMod::name, "name"), field(&ModpackProjectMod::version, "version"),
               field(&ModpackProjectMod::filename, "filename"), field(&ModpackProjectMod::sha256, "sha256"),
               field(&ModpackProjectMod::size, "size"), field(&ModpackProjectMod::source, "source"),
               field(&ModpackProjectMod::source_id, "source_id"),
               field(&ModpackProjectMod::source_version_id, "source_version_id"),
               field(&ModpackProjectMod::download_url, "download_url"),
               field(&ModpackProjectMod::icon_url, "icon_url"),
               field(&ModpackProjectMod::required, "required"), field(&ModpackProjectMod::side, "side"),
               field(&ModpackProjectMod::sort_order, "sort_order"),
               field(&ModpackProjectMod::created_at, "created_at"),
               field(&ModpackProjectMod::content_type, "content_type"),
               field(&ModpackProjectMod::file_hash, "file_hash"),
               field(&ModpackProjectMod::enabled, "enabled"))

// A mod's membership in an optional group.
struct ProjectOptionalGroupMod {
  std::string mod_id;
  bool default_enabled = false;
  std::optional<std::string> note;
  std::vector<std::string> conflicts_with;
};
CORVANE_RECORD(ProjectOptionalGroupMod, "ProjectOptionalGroupMod",
               field(&ProjectOptionalGroupMod::mod_id, "mod_id"),
               field(&ProjectOptionalGroupMod::default_enabled, "default_enabled"),
               field(&ProjectOptionalGroupMod::note, "note"),
               field(&ProjectOptionalGroupMod::conflicts_with, "conflicts_with"))

struct ProjectOptionalGroup {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::string selection_type;
  std::int32_t sort_order = 0;
  std::vector<ProjectOptionalGroupMod> mods;
};
CORVANE_RECORD(ProjectOptionalGroup, "ProjectOptionalGroup", field(&ProjectOptionalGroup::id, "id"),
               field(&ProjectOptionalGroup::name, "name"),
               field(&ProjectOptionalGroup::description, "description"),
               field(&ProjectOptionalGroup::selection_type, "selection_type"),
               field(&ProjectOptionalGroup::sort_order, "sort_order"),
               field(&ProjectOptionalGroup::mods, "mods"))

// Columns id, name, version, minecraft_version, loader, loader_version, author,
// description, icon_path, created_at, updated_at, mods_count.
base::Result<ModpackProject> project_summary_from_row(const db::Row& row);
// The twenty columns of ModpackProjectMod, in its field order.
base::Result<ModpackProjectMod> project_mod_from_row(const db::Row& row);
// Columns id, name, description, selection_type, sort_order; the members are
// added by the caller from the assignment rows.
base::Result<ProjectOptionalGroup> optional_group_from_row(const db::Row& row);
// Columns mod_id, default_enabled, note, conflicts_with. A conflicts list that
// is not a JSON array of texts is logged and read as empty.
base::Result<ProjectOptionalGroupMod> optional_assignment_from_row(const db::Row& row);

}  // namespace corvane::modpacks
