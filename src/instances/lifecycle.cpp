// SPDX-License-Identifier: MIT
#include "instances/lifecycle.hpp"

#include <utility>

#include "corvane/instances/store.hpp"

namespace corvane::app {

base::Result<instances::Instance> fetch_instance(std::string id) {
  return instances::read_instance_by_id(id);
}

base::Result<std::vector<instances::Instance>> list_instances() { return instances::fetch_all_instances(); }

base::Result<instances::Instance> update_instance(std::string id, instances::UpdateInstanceRequest updates) {
  return instances::update_instance(id, updates);
}

}  // namespace corvane::app
