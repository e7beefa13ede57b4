// SPDX-License-Identifier: MIT
// Cloning an instance under a new id: what the duplication and the two
// conversions between client and server share.
#pragma once

#include <functional>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

struct CloneSteps {
  // Reports a stage ("copying", "database") with its message.
  std::function<void(std::string_view stage, std::string_view message)> progress;
  // Makes the new row what the operation wants (name, type, ports...); it
  // already has its id, folder, a fresh status and history.
  std::function<void(Instance& clone)> shape;
  // Work on the copied folder before the rows are written; none: nothing.
  std::function<base::Status(const Instance& clone)> prepare{};
  // The message of the "database" stage.
  std::string_view database_message;
  // Whether the clone's mods are all enabled whatever the source's rows say.
  bool enable_all_mods = false;
};

// Copies the source's folder (without the launcher's bookkeeping) into the
// instances folder under a new id, lets `prepare` work on it and then writes,
// in one transaction, the clone's row and copies of the source's mod rows and
// non-global pack rows. Answers the clone's record as written. A folder
// copied before a failure stays where it is.
base::Result<Instance> clone_instance(const Instance& source, const CloneSteps& steps);

}  // namespace corvane::instances
