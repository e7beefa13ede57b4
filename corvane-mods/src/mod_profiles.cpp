// SPDX-License-Identifier: MIT
#include "corvane/mods/mod_profiles.hpp"

#include "corvane/db/rows/json_list.hpp"

namespace corvane::mods {

base::Result<ModProfile> mod_profile_from_row(const db::Row& row) {
  ModProfile p;
  auto mods = db::read_json_id_list(row, 4);
  if (!mods) return std::unexpected(std::move(mods.error()));
  p.enabled_mod_ids = std::move(*mods);
  if (auto ok = row.read(p.id, p.name, p.description, p.instance_id); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  auto resources = row.get<std::optional<std::string>>(5);
  if (!resources) return std::unexpected(std::move(resources.error()));
  if (*resources) {
    if (auto parsed = base::codec::from_json<ProfileResources>(**resources))
      p.enabled_resources = std::move(*parsed);
  }
  if (auto ok = row.read_at(6, p.created_at); !ok) return std::unexpected(std::move(ok.error()));
  return p;
}

}  // namespace corvane::mods
