// SPDX-License-Identifier: MIT
// Reading instance rows: the row reader every loader of instances shares, the
// load of one instance by id and the listing of all of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

// The record columns, by name, for the SELECTs of the loaders.
inline constexpr std::string_view kInstanceColumns =
    "id, name, game_type, version, loader, loader_version, instance_type, java_version, java_path, "
    "memory_min, memory_max, java_args, game_args, launch_hooks, dir, port, rcon_enabled, rcon_port, "
    "rcon_password, username, status, auto_restart, last_played, total_playtime, notes, installation_step, "
    "installation_error, backup_enabled, isolated_settings, share_mode, created_at, updated_at";

// Builds the record from a row that carries the record's columns by name (in
// any order, extra columns ignored). The first column that is missing, NULL
// where a value is needed, of another type, out of range or not UTF-8 fails
// the read with that column's database error.
base::Result<Instance> instance_from_row(const db::Row& row);

// The instance of this id on a given connection; none when no row has it.
base::Result<std::optional<Instance>> load_instance(db::Connection& conn, std::string_view id);

// One instance, read on the blocking pool. A missing or unreadable row is
// InstanceNotFound with the id; no connection is Database.
base::Result<Instance> read_instance_by_id(std::string_view id);

// Every instance, newest first (`created_at` descending). Any unreadable row
// fails the whole list with Database.
base::Result<std::vector<Instance>> fetch_all_instances();

}  // namespace corvane::instances
