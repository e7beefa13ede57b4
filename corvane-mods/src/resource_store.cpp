// SPDX-License-Identifier: MIT
#include "corvane/mods/resource_store.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::mods {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

// Every list statement reads the columns in this order; data packs add `world`.
constexpr std::string_view kResourceColumns =
    "id, instance_id, is_global, slug, name, version, version_id, minecraft_version, source, source_id, "
    "project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, description, author, "
    "icon_url, installed_at, updated_at, latest_version, latest_version_id, update_available, "
    "update_checked_at, latest_changelog";

std::string column_list(ResourceKind kind) {
  return kind == ResourceKind::Datapack ? fmt::format("{}, world", kResourceColumns)
                                        : std::string(kResourceColumns);
}

// The flag columns of the pack tables count as set only when they hold 1.
Result<bool> exactly_one(const db::Row& row, int column) {
  auto value = row.get<std::int32_t>(column);
  if (!value) return std::unexpected(std::move(value.error()));
  return *value == 1;
}

// What the file steps need of a row.
struct ResourceLocationRow {
  std::string file_name;
  std::optional<std::string> instance_id;
  bool is_global = false;
  std::optional<std::string> world;
};

Result<ResourceLocationRow> read_location(ResourceKind kind, std::int64_t id) {
  const std::string sql =
      fmt::format("SELECT file_name, instance_id, is_global, {} FROM {} WHERE id = ?1",
                  kind == ResourceKind::Datapack ? "world" : "NULL", resource_table(kind));
  auto row = db::run_db([&](db::Connection& conn) -> Result<std::optional<ResourceLocationRow>> {
    return conn.query_optional(
        sql,
        [](const db::Row& r) -> Result<ResourceLocationRow> {
          ResourceLocationRow out;
          if (auto ok = r.read(out.file_name, out.instance_id); !ok)
            return std::unexpected(std::move(ok.error()));
          auto shared = exactly_one(r, 2);
          if (!shared) return std::unexpected(std::move(shared.error()));
          out.is_global = *shared;
          if (auto ok = r.read_at(3, out.world); !ok) return std::unexpected(std::move(ok.error()));
          return out;
        },
        id);
  });
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(LauncherError::database(0, "Query returned no rows"));
  return std::move(**row);
}

}  // namespace

std::string_view resource_table(ResourceKind kind) {
  static constexpr std::array<std::string_view, 3> kTables = {"shaderpacks", "resourcepacks", "datapacks"};
  return kTables[static_cast<std::size_t>(kind)];
}

std::string_view resource_display_name(ResourceKind kind) {
  static constexpr std::array<std::string_view, 3> kNames = {"Shader", "Resourcepack", "Datapack"};
  return kNames[static_cast<std::size_t>(kind)];
}

Result<fs::path> resource_dir(ResourceKind kind, const std::optional<std::string>& instance_id,
                              const std::optional<std::string>& world, bool is_global) {
  if (kind == ResourceKind::Datapack) {
    if (is_global) {
      return std::unexpected(
          LauncherError::invalid_config("Датапаки не бывают глобальными — они хранятся внутри мира"));
    }
    if (!instance_id)
      return std::unexpected(LauncherError::invalid_config("instance_id required for datapacks"));
    if (!world) {
      return std::unexpected(
          LauncherError::invalid_config("Для датапака нужно указать мир — он ставится внутрь мира"));
    }
    if (!base::is_safe_relative_path(*world)) {
      return std::unexpected(
          LauncherError::invalid_config(fmt::format("Небезопасный путь мира: {}", *world)));
    }
    auto dir = base::instance_dir(*instance_id);
    if (!dir) return dir;
    return *dir / *world / "datapacks";
  }
  if (is_global) {
    return kind == ResourceKind::Shader ? base::shared_shaderpacks_dir() : base::shared_resourcepacks_dir();
  }
  if (!instance_id) {
    return std::unexpected(LauncherError::invalid_config("instance_id required for non-global resources"));
  }
  return kind == ResourceKind::Shader ? base::instance_shaderpacks_dir(*instance_id)
                                      : base::instance_resourcepacks_dir(*instance_id);
}

Result<InstalledResource> map_resource_row(const db::Row& row, ResourceKind kind) {
  InstalledResource r;
  r.resource_type = kind;
  if (auto ok = row.read(r.id, r.instance_id); !ok) return std::unexpected(std::move(ok.error()));
  auto shared = exactly_one(row, 2);
  if (!shared) return std::unexpected(std::move(shared.error()));
  r.is_global = *shared;
  if (auto ok =
          row.read_at(3, r.slug, r.name, r.version, r.version_id, r.minecraft_version, r.source, r.source_id,
                      r.project_url, r.download_url, r.file_name, r.file_hash, r.file_size);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  auto enabled = exactly_one(row, 15);
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  r.enabled = *enabled;
  auto auto_update = exactly_one(row, 16);
  if (!auto_update) return std::unexpected(std::move(auto_update.error()));
  r.auto_update = *auto_update;
  std::optional<std::int32_t> update_available;
  if (auto ok =
          row.read_at(17, r.description, r.author, r.icon_url, r.installed_at, r.updated_at, r.latest_version,
                      r.latest_version_id, update_available, r.update_checked_at, r.latest_changelog);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  r.update_available = update_available.value_or(0) != 0;
  if (kind == ResourceKind::Datapack) {
    if (auto ok = row.read_at(27, r.world); !ok) return std::unexpected(std::move(ok.error()));
  }
  return r;
}

Result<std::vector<InstalledResource>> query_resources(std::optional<std::string> instance_id,
                                                       std::optional<std::string> world, ResourceKind kind,
                                                       bool include_global) {
  const auto prefix = fmt::format("SELECT {} FROM {}", column_list(kind), resource_table(kind));
  const auto reader = [kind](const db::Row& row) { return map_resource_row(row, kind); };
  return db::run_db([&](db::Connection& conn) -> Result<std::vector<InstalledResource>> {
    if (kind == ResourceKind::Datapack) {
      if (!instance_id) return std::vector<InstalledResource>{};
      if (!world)
        return conn.query_all(prefix + " WHERE instance_id = ?1 ORDER BY world, name", reader, *instance_id);
      return conn.query_all(prefix + " WHERE instance_id = ?1 AND world = ?2 ORDER BY name", reader,
                            *instance_id, *world);
    }
    if (!instance_id) return conn.query_all(prefix + " WHERE is_global = 1 ORDER BY name", reader);
    if (include_global) {
      return conn.query_all(prefix + " WHERE instance_id = ?1 OR is_global = 1 ORDER BY name", reader,
                            *instance_id);
    }
    return conn.query_all(prefix + " WHERE instance_id = ?1 ORDER BY name", reader, *instance_id);
  });
}

Status set_resource_enabled(ResourceKind kind, std::int64_t id, bool enabled) {
  auto location = read_location(kind, id);
  if (!location) return std::unexpected(std::move(location.error()));
  auto folder = resource_dir(kind, location->instance_id, location->world, location->is_global);
  if (!folder) return std::unexpected(std::move(folder.error()));

  if (base::is_plain_file_name(location->file_name)) {
    const fs::path plain = *folder / location->file_name;
    const fs::path disabled = *folder / (location->file_name + ".disabled");
    const fs::path& from = enabled ? disabled : plain;
    const fs::path& to = enabled ? plain : disabled;
    auto renamed = base::rt::run_blocking([&]() -> Status {
      std::error_code ec;
      // A failed existence check counts as absent: the pack is taken as
      // already switched, or as gone from the disk.
      if (!fs::exists(from, ec) || ec) return {};
      fs::rename(from, to, ec);
      if (ec) return std::unexpected(LauncherError::from_error_code(ec, from.string()));
      return {};
    });
    if (!renamed) return renamed;
  } else {
    base::log::warn(kResourcesLog, "Skipping filesystem rename for resource {} — unsafe file_name in DB: {}",
                    id, location->file_name);
  }

  const std::string sql =
      fmt::format("UPDATE {} SET enabled = ?1, updated_at = ?2 WHERE id = ?3", resource_table(kind));
  auto written = db::run_db([&](db::Connection& conn) -> Status {
    auto done = conn.execute(sql, enabled, base::rfc3339_utc(std::chrono::system_clock::now()), id);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
  });
  if (!written) return written;
  base::log::info(kResourcesLog, "Toggled {} {} to enabled={}", resource_display_name(kind), id, enabled);
  return {};
}

}  // namespace corvane::mods
