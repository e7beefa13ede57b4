// SPDX-License-Identifier: MIT
// Named, ordered groups of instances (an instance may be in several).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::instances {

struct InstanceGroup {
  std::string id;
  std::string name;
  std::int32_t sort_order = 0;
  std::vector<std::string> instance_ids;  // oldest membership first
};
CORVANE_RECORD(InstanceGroup, "InstanceGroup", field(&InstanceGroup::id, "id"),
               field(&InstanceGroup::name, "name"), field(&InstanceGroup::sort_order, "sort_order"),
               field(&InstanceGroup::instance_ids, "instance_ids"))

base::Result<std::vector<InstanceGroup>> list_instance_groups();
// Names are stored trimmed; an empty one is refused.
base::Result<InstanceGroup> create_instance_group(std::string_view name);
base::Status rename_instance_group(std::string_view id, std::string_view name);
base::Status delete_instance_group(std::string_view id);
base::Status set_instance_group_membership(std::string_view group_id, std::string_view instance_id,
                                           bool member);

}  // namespace corvane::instances
