// SPDX-License-Identifier: MIT
#include "corvane/game/java_store.hpp"

#include <fmt/format.h>

#include <chrono>

#include "corvane/base/ids.hpp"
#include "corvane/base/time.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::game {
namespace {

using db::Row;

std::string active_java_key(std::uint32_t major) { return fmt::format("active_java_{}", major); }

}  // namespace

Status upsert_java_installation(const JavaInstallationRecord& record) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
  auto done = (*conn)->execute(
      "INSERT INTO java_installations (version, path, vendor, architecture, is_auto_installed, "
      "installed_at)\n"
      "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
      "             ON CONFLICT(path) DO UPDATE SET\n"
      "                version = excluded.version,\n"
      "                vendor = excluded.vendor,\n"
      "                architecture = excluded.architecture,\n"
      "                is_auto_installed = MAX(java_installations.is_auto_installed, "
      "excluded.is_auto_installed)",
      record.version, record.path, record.vendor, record.architecture, record.is_auto_installed, now);
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

Result<std::vector<std::string>> find_java_paths_for_major(std::string_view major) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return (*conn)->query_all(
      "SELECT path FROM java_installations WHERE version = ?1 ORDER BY is_auto_installed DESC, id ASC",
      [](const Row& row) { return row.get<std::string>(0); }, major);
}

Result<bool> is_java_path_registered(std::string_view path) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto found = (*conn)->query_value<std::int64_t>("SELECT 1 FROM java_installations WHERE path = ?1", path);
  if (!found) return std::unexpected(std::move(found.error()));
  return found->has_value();
}

std::optional<std::unordered_set<std::string>> registered_java_paths() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::nullopt;
  auto stmt = (*conn)->prepare("SELECT path FROM java_installations");
  if (!stmt) return std::nullopt;
  std::unordered_set<std::string> paths;
  // A failing step ends the listing with what was read; unreadable paths are skipped.
  while (true) {
    auto has_row = stmt->step();
    if (!has_row || !*has_row) break;
    if (auto path = stmt->row().get<std::string>(0)) paths.insert(std::move(*path));
  }
  return paths;
}

std::optional<std::string> get_active_java(std::uint32_t major) {
  auto value = settings::get_setting(active_java_key(major));
  if (!value) return std::nullopt;
  return std::move(*value);
}

Status set_active_java(std::uint32_t major_version, const std::string& java_path) {
  if (auto program = base::java_program_path(java_path); !program) {
    return std::unexpected(std::move(program.error()));
  }
  return settings::set_setting(active_java_key(major_version), java_path);
}

Result<std::vector<JavaInstallationEntry>> get_java_for_version(std::uint32_t major_version) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto stmt =
      (*conn)->prepare("SELECT path, vendor, is_auto_installed FROM java_installations WHERE version = ?1");
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  const std::optional<std::string> active = get_active_java(major_version);
  if (auto bound = stmt->bind(1, fmt::format("{}", major_version)); !bound) {
    return std::unexpected(std::move(bound.error()));
  }
  return read_java_installation_rows(*stmt, active);
}

Result<std::vector<std::uint32_t>> get_installed_java_major_versions() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto stmt = (*conn)->prepare("SELECT DISTINCT version FROM java_installations ORDER BY version");
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  std::vector<std::uint32_t> majors = read_java_major_rows(*stmt);
  // A major of 0 names no runtime.
  std::erase(majors, 0U);
  return majors;
}

Result<std::vector<JavaInstallation>> read_java_installations() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return (*conn)->query_all(
      "SELECT id, version, path, vendor, architecture, is_auto_installed, installed_at\n"
      "         FROM java_installations ORDER BY version DESC",
      [](const Row& row) -> Result<JavaInstallation> {
        // The flag is read as the stored 32-bit integer it is; a value outside
        // that range fails the row instead of reading as true.
        JavaInstallation out;
        if (auto ok = row.read(out.id, out.version, out.path, out.vendor, out.architecture,
                               out.is_auto_installed, out.installed_at);
            !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        return out;
      });
}

}  // namespace corvane::game
