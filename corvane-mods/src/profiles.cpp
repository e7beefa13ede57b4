// SPDX-License-Identifier: MIT
#include "corvane/mods/profiles.hpp"

#include <algorithm>

#include "corvane/base/log.hpp"

namespace corvane::mods {

namespace {
constexpr std::string_view kProfilesLog = "corvane_lib::commands::profiles";
}  // namespace

void apply_profile_to_pack_kind(const std::string& instance_id, ResourceKind kind,
                                const std::vector<std::int64_t>& profile_ids) {
  // The profile names the instance's own packs; shared packs are not its to switch.
  auto packs = query_resources(instance_id, std::nullopt, kind, false);
  if (!packs) {
    base::log::warn(kProfilesLog, "Profile apply: failed to list {}: {}", resource_display_name(kind),
                    packs.error().display());
    return;
  }
  for (const auto& pack : *packs) {
    const bool wanted = std::find(profile_ids.begin(), profile_ids.end(), pack.id) != profile_ids.end();
    if (pack.enabled == wanted) continue;
    if (auto switched = set_resource_enabled(kind, pack.id, wanted); !switched) {
      base::log::warn(kProfilesLog, "Profile apply: toggle {} {}: {}", resource_display_name(kind), pack.id,
                      switched.error().display());
    }
  }
}

}  // namespace corvane::mods
