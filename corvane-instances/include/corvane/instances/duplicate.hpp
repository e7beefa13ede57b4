// SPDX-License-Identifier: MIT
// Duplicating an instance: its folder (without the launcher's backups and
// launch history), its row and its mod, resource-pack and shader-pack rows,
// under a new id and name.
#pragma once

#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

// Reports "duplication-progress" {stage, message} for the stages "copying",
// "database" and "complete", then "instance-created" {id, name}; answers the
// new instance as read back after the commit. The rows are written in one
// transaction; a folder copied before a failure stays where it is.
base::Result<Instance> duplicate_instance(std::string_view source_id, const std::string& new_name,
                                          base::events::EventSink& events);

}  // namespace corvane::instances
