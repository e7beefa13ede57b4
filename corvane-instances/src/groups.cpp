// SPDX-License-Identifier: MIT
#include "corvane/instances/groups.hpp"

#include <fmt/format.h>

#include "corvane/base/ids.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::instances {

using base::LauncherError;
using base::Result;
using base::Status;

namespace {

Result<std::string> trimmed_name(std::string_view name) {
  const std::string_view trimmed = base::trim_unicode(name);
  if (trimmed.empty()) return std::unexpected(LauncherError::invalid_config("Group name cannot be empty"));
  if (auto ok = base::validate_name("Group name", trimmed); !ok)
    return std::unexpected(std::move(ok.error()));
  return std::string(trimmed);
}

LauncherError group_not_found(std::string_view id) {
  return LauncherError::not_found(fmt::format("Instance group '{}' not found", base::capped_echo(id)));
}

Status changed(Result<std::int64_t> rows) {
  if (!rows) return std::unexpected(std::move(rows.error()));
  return {};
}

}  // namespace

Result<std::vector<InstanceGroup>> list_instance_groups() {
  return db::run_db([](db::Connection& conn) -> Result<std::vector<InstanceGroup>> {
    auto groups = conn.query_all(
        "SELECT id, name, sort_order FROM instance_groups ORDER BY sort_order ASC, created_at ASC",
        [](const db::Row& row) -> Result<InstanceGroup> {
          InstanceGroup g;
          if (auto ok = row.read(g.id, g.name, g.sort_order); !ok)
            return std::unexpected(std::move(ok.error()));
          return g;
        });
    if (!groups) return groups;
    auto members =
        conn.query_all("SELECT group_id, instance_id FROM instance_group_members ORDER BY added_at ASC",
                       [](const db::Row& row) { return row.read_pair<std::string, std::string>(); });
    if (!members) return std::unexpected(std::move(members.error()));
    for (auto& [group_id, instance_id] : *members) {
      for (auto& g : *groups) {
        if (g.id == group_id) {
          g.instance_ids.push_back(std::move(instance_id));
          break;
        }
      }
    }
    return groups;
  });
}

Result<InstanceGroup> create_instance_group(std::string_view name) {
  auto trimmed = trimmed_name(name);
  if (!trimmed) return std::unexpected(std::move(trimmed.error()));
  InstanceGroup group{base::gen_short_id(12), std::move(*trimmed), 0, {}};
  return db::run_db([&](db::Connection& conn) -> Result<InstanceGroup> {
    auto next =
        conn.query_value<std::int32_t>("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM instance_groups");
    group.sort_order = next && *next ? **next : 0;
    auto inserted = conn.execute("INSERT INTO instance_groups (id, name, sort_order) VALUES (?1, ?2, ?3)",
                                 group.id, group.name, group.sort_order);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    return group;
  });
}

Status rename_instance_group(std::string_view id, std::string_view name) {
  auto trimmed = trimmed_name(name);
  if (!trimmed) return std::unexpected(std::move(trimmed.error()));
  return db::run_db([&](db::Connection& conn) -> Status {
    auto rows = conn.execute(
        "UPDATE instance_groups SET name = ?1, updated_at = datetime('now') WHERE id = ?2", *trimmed, id);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (*rows == 0) return std::unexpected(group_not_found(id));
    return {};
  });
}

Status delete_instance_group(std::string_view id) {
  return db::run_db([&](db::Connection& conn) -> Status {
    auto rows = conn.execute("DELETE FROM instance_groups WHERE id = ?1", id);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (*rows == 0) return std::unexpected(group_not_found(id));
    return {};
  });
}

Status set_instance_group_membership(std::string_view group_id, std::string_view instance_id, bool member) {
  return db::run_db([&](db::Connection& conn) -> Status {
    if (member) {
      return changed(
          conn.execute("INSERT OR IGNORE INTO instance_group_members (group_id, instance_id) VALUES (?1, ?2)",
                       group_id, instance_id));
    }
    return changed(conn.execute("DELETE FROM instance_group_members WHERE group_id = ?1 AND instance_id = ?2",
                                group_id, instance_id));
  });
}

}  // namespace corvane::instances
