// SPDX-License-Identifier: MIT
// The application's side of the instance lifecycle: the loaders its own
// modules call and the bodies of the instance commands that need no host.
#pragma once

#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/record.hpp"
#include "lib/dispatch_args.hpp"

namespace corvane::app {

// One instance by id (InstanceNotFound when there is none or it can't be read).
base::Result<instances::Instance> fetch_instance(std::string id);
// Every instance, newest first.
base::Result<std::vector<instances::Instance>> list_instances();
// Writes the fields `updates` carries and answers the re-read instance.
base::Result<instances::Instance> update_instance(std::string id, instances::UpdateInstanceRequest updates);

// The `updates` argument, in its object or array form.
template <>
struct ArgReader<instances::UpdateInstanceRequest> {
  static std::expected<instances::UpdateInstanceRequest, std::string> read(const nlohmann::json& v) {
    return instances::decode_update_request(v);
  }
};

}  // namespace corvane::app
