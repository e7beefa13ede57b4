// SPDX-License-Identifier: MIT
// Applying a mod profile to the packs of an instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/mods/resource_store.hpp"

namespace corvane::mods {

// Brings the instance's own packs of one kind in line with a profile: each
// is switched on exactly when its id is in `profile_ids`. Packs already in
// the wanted state are left alone; failures are logged per pack and the rest
// go on. Switches run one after another.
void apply_profile_to_pack_kind(const std::string& instance_id, ResourceKind kind,
                                const std::vector<std::int64_t>& profile_ids);

}  // namespace corvane::mods
