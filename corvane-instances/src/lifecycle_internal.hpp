// SPDX-License-Identifier: MIT
// Steps the lifecycle operations share among their source files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/instances/lifecycle.hpp"

namespace corvane::instances {

inline constexpr std::string_view kLog = "corvane_instances::lifecycle";

// Removes an operation's token from the cancellation registry when the task
// (or the failed start of one) that owns it ends.
struct CancellationGuard {
  explicit CancellationGuard(std::string id) : operation_id(std::move(id)) {}
  CancellationGuard(const CancellationGuard&) = delete;
  CancellationGuard& operator=(const CancellationGuard&) = delete;
  ~CancellationGuard() {
    if (armed) base::remove_cancellation_token(operation_id);
  }
  std::string operation_id;
  bool armed = true;
};

// The current UTC time as the rows store it.
std::string now_text();

// The recorded folder of an instance when the program may empty or remove it:
// an entry directly inside the instances folder. A row's `dir` is only stored
// text, so a damaged or crafted row must not turn a deletion or a reset into
// the removal of some other folder of the user (InvalidConfig).
base::Result<std::filesystem::path> owned_instance_folder(const std::string& dir);

// The stored fields of a new instance, an update or a reset that later name
// folders and files (version, loader version, Java path) or are shown and
// written into files (names, player name, notes), checked before anything is
// stored or touched (InvalidConfig). An empty loader version means "the
// latest" and passes.
base::Status check_new_instance(const CreateInstanceRequest& request);
base::Status check_instance_update(const UpdateInstanceRequest& updates);
base::Status check_version_pair(std::string_view version, const std::optional<std::string>& loader_version);
base::Status check_instance_name(std::string_view name);

// Deletes an instance's row with its mods and their dependency rows (the
// caller holds the transaction).
base::Status delete_instance_rows_in(db::Connection& conn, const std::string& id);

}  // namespace corvane::instances
