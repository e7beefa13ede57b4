// SPDX-License-Identifier: MIT
#include "corvane/launchers/import_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/instances/playtime.hpp"

namespace corvane::launchers {

namespace {

constexpr std::string_view kTarget = "corvane_lib::launchers";

std::int64_t memory_or_default(const std::optional<std::uint32_t>& own,
                               const std::function<base::Result<std::int32_t>()>& read,
                               std::int32_t fallback) {
  if (own) return *own;
  if (!read) return fallback;
  auto value = read();
  return value ? *value : fallback;
}

// What another launcher's files say is stored like what the page sends, and
// later names folders and files: it passes the same checks.
base::Status check_stored_fields(std::string_view name, const LauncherInstance& source,
                                 const std::optional<std::string>& notes) {
  if (auto ok = base::validate_name("Instance name", name); !ok) return ok;
  if (auto ok = base::validate_version_id(source.minecraft_version); !ok) return ok;
  if (source.loader_version && !source.loader_version->empty()) {
    if (auto ok = base::validate_loader_version(*source.loader_version); !ok) return ok;
  }
  if (notes) return base::validate_notes(*notes);
  return {};
}

}  // namespace

std::string import_key(const LauncherInstance& source) {
  std::string path = base::path_to_string_lossy(source.path);
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.ends_with('/')) path.pop_back();
  return fmt::format("{}:{}", wire_name(source.source_launcher), base::to_lower_unicode(path));
}

ForeignResult<void> insert_imported_instance(const std::string& id, const std::string& name,
                                             const std::filesystem::path& dir, const LauncherInstance& source,
                                             const MemoryDefaults& defaults) {
  std::optional<std::string> notes;
  if (source.notes)
    notes = fmt::format("Imported from {}\n{}", import_display_name(source.source_launcher), *source.notes);
  if (auto checked = check_stored_fields(name, source, notes); !checked) {
    return std::unexpected(ForeignLauncherError::invalid_format(checked.error().text));
  }

  const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
  const std::string dir_text = base::path_to_string_lossy(dir);
  const std::string java_version = std::to_string(game::required_java_major(source.minecraft_version));
  const std::int64_t memory_min =
      memory_or_default(source.memory_min, defaults.memory_min, kFallbackMemoryMin);
  const std::int64_t memory_max =
      memory_or_default(source.memory_max, defaults.memory_max, kFallbackMemoryMax);
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(ForeignLauncherError::database(conn.error().display()));
  auto inserted = (*conn)->execute(
      "INSERT INTO instances (id, name, version, loader, loader_version, instance_type, java_version, "
      "java_path, memory_min, memory_max, java_args, game_args, dir, port, rcon_enabled, rcon_port, "
      "rcon_password, username, status, pid, auto_restart, total_playtime, notes, installation_step, "
      "installation_error, backup_enabled, created_at, updated_at, share_mode) VALUES (?1, ?2, ?3, ?4, ?5, "
      "?6, ?7, NULL, ?8, ?9, ?10, NULL, ?11, NULL, 0, NULL, NULL, NULL, 'stopped', NULL, 0, 0, ?12, NULL, "
      "NULL, NULL, ?13, ?13, 'default')",
      id, name, source.minecraft_version, source.loader, source.loader_version,
      source.instance_type == instances::InstanceType::Server ? "server" : "client", java_version, memory_min,
      memory_max, source.java_args, dir_text, notes, now);
  if (!inserted) return std::unexpected(ForeignLauncherError::database(inserted.error().display()));

  if (source.total_playtime_secs) {
    auto carried = instances::import_playtime(**conn, id, name, *source.total_playtime_secs,
                                              source.last_played, import_key(source));
    if (!carried) {
      base::log::warn(kTarget, "Не удалось перенести время игры сборки {}: {}", name,
                      carried.error().display());
    }
  }
  return {};
}

ForeignResult<void> store_imported_instance_job(std::string id, std::string name, std::filesystem::path dir,
                                                LauncherInstance source, MemoryDefaults defaults) {
  // The job answers the import's own error, or none; only a job that died
  // comes back as the runtime's failure.
  auto stored = base::rt::run_blocking([&]() -> std::optional<ForeignLauncherError> {
    auto inserted = insert_imported_instance(id, name, dir, source, defaults);
    if (!inserted) return std::move(inserted.error());
    return std::nullopt;
  });
  if (!stored) return std::unexpected(ForeignLauncherError::database(stored.error().display()));
  if (*stored) return std::unexpected(std::move(**stored));
  return {};
}

}  // namespace corvane::launchers
