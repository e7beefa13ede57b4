// SPDX-License-Identifier: MIT
// The pack layer's store: the three pack kinds besides mods (shader packs,
// resource packs, data packs), one table and one folder per kind, and the
// records their rows are read into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::mods {

inline constexpr std::string_view kResourcesLog = "corvane_lib::resources";

enum class ResourceKind : std::uint8_t { Shader, Resourcepack, Datapack };

// "shaderpacks", "resourcepacks", "datapacks": the kind's table and folder name.
std::string_view resource_table(ResourceKind kind);
// "Shader", "Resourcepack", "Datapack": the kind's name in logs and error texts.
std::string_view resource_display_name(ResourceKind kind);

// One pack row with its kind.
struct InstalledResource {
  std::int64_t id = 0;
  ResourceKind resource_type = ResourceKind::Resourcepack;
  std::optional<std::string> instance_id;
  bool is_global = false;
  std::optional<std::string> world;  // data packs only
  std::string slug;
  std::string name;
  std::string version;
  std::optional<std::string> version_id;
  std::optional<std::string> minecraft_version;
  std::string source;
  std::optional<std::string> source_id;
  std::optional<std::string> project_url;
  std::optional<std::string> download_url;
  std::string file_name;
  std::optional<std::string> file_hash;
  std::optional<std::int64_t> file_size;
  bool enabled = false;
  bool auto_update = false;
  std::optional<std::string> description;
  std::optional<std::string> author;
  std::optional<std::string> icon_url;
  std::string installed_at;
  std::string updated_at;
  std::optional<std::string> latest_version;
  std::optional<std::string> latest_version_id;
  bool update_available = false;
  std::optional<std::string> update_checked_at;
  std::optional<std::string> latest_changelog;
};

// The folder that holds the packs of a kind for one target: the shared
// folder, an instance's folder, or a world's "datapacks" folder. Computes the
// path only. InvalidConfig for a target the kind does not have or an unsafe
// world text; the instance id checks of `instance_dir` pass through.
base::Result<std::filesystem::path> resource_dir(ResourceKind kind,
                                                 const std::optional<std::string>& instance_id,
                                                 const std::optional<std::string>& world, bool is_global);

// Reads the kind's column list by position (the flags are true only when they
// hold exactly 1; `update_available` when not NULL and not 0).
base::Result<InstalledResource> map_resource_row(const db::Row& row, ResourceKind kind);

// The packs of a kind for an instance (with the shared ones when
// `include_global`; data packs of one world or of all worlds), or the shared
// packs without an instance; ordered by name (data packs of all worlds by
// world first). Runs as one job on the blocking pool.
base::Result<std::vector<InstalledResource>> query_resources(std::optional<std::string> instance_id,
                                                             std::optional<std::string> world,
                                                             ResourceKind kind, bool include_global);

// Switches one pack on or off: renames its file to or from the name followed
// by ".disabled" in its folder, then writes `enabled` and `updated_at`. A
// failed rename leaves the row unchanged; a missing file only changes the row.
base::Status set_resource_enabled(ResourceKind kind, std::int64_t id, bool enabled);

}  // namespace corvane::mods
