// SPDX-License-Identifier: MIT
// Mod profiles: named sets of the enabled mods and packs of one instance
// (`mod_profiles`), as the profile list answers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::mods {

// The ids of the enabled resource packs and shader packs. A stored object that
// lacks one of the two keys reads with that list empty.
struct ProfileResources {
  std::vector<std::int64_t> resourcepack;
  std::vector<std::int64_t> shader;
};
CORVANE_RECORD(ProfileResources, "ProfileResources",
               field(&ProfileResources::resourcepack, "resourcepack").defaulted(),
               field(&ProfileResources::shader, "shader").defaulted())

struct ModProfile {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::string instance_id;
  std::vector<std::int64_t> enabled_mod_ids;  // the column `enabled_mods`
  ProfileResources enabled_resources;
  std::string created_at;
};
CORVANE_RECORD(ModProfile, "ModProfile", field(&ModProfile::id, "id"), field(&ModProfile::name, "name"),
               field(&ModProfile::description, "description"), field(&ModProfile::instance_id, "instance_id"),
               field(&ModProfile::enabled_mod_ids, "enabled_mod_ids"),
               field(&ModProfile::enabled_resources, "enabled_resources"),
               field(&ModProfile::created_at, "created_at"))

// Columns id, name, description, instance_id, enabled_mods, enabled_resources,
// created_at. Damaged JSON in the two list columns reads as empty lists.
base::Result<ModProfile> mod_profile_from_row(const db::Row& row);

}  // namespace corvane::mods
