// SPDX-License-Identifier: MIT
#include "corvane/instances/store.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <utility>

#include "corvane/base/rt/pool.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::instances {

using base::LauncherError;
using base::Result;

namespace {

// Reads columns by name, so the loaders may select them in any order.
class NamedRow {
 public:
  explicit NamedRow(const db::Row& row) : row_(row) {}

  template <class T>
  bool read(std::string_view name, T& out) {
    if (error_) return false;
    const int index = find(name);
    if (index < 0) {
      error_ = LauncherError::database(SQLITE_RANGE, fmt::format("Invalid column name: {}", name));
      return false;
    }
    auto value = row_.get<T>(index);
    if (!value) {
      error_ = std::move(value.error());
      return false;
    }
    out = std::move(*value);
    return true;
  }

  std::optional<LauncherError>& error() { return error_; }

 private:
  int find(std::string_view name) const {
    const int count = row_.column_count();
    for (int i = 0; i < count; ++i) {
      const std::string column = row_.column_name(i);
      if (column.size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k) {
        same = (column[k] | 0x20) == (name[k] | 0x20);
      }
      if (same) return i;
    }
    return -1;
  }

  const db::Row& row_;
  std::optional<LauncherError> error_;
};

}  // namespace

Result<Instance> instance_from_row(const db::Row& row) {
  NamedRow r(row);
  Instance out;
  std::string game_type, loader, instance_type, status;
  std::optional<std::int64_t> total_playtime;
  std::optional<std::int32_t> backup_enabled, isolated_settings;
  std::optional<std::string> share_mode;
  r.read("game_type", game_type) && r.read("loader", loader) && r.read("instance_type", instance_type) &&
      r.read("status", status) && r.read("id", out.id) && r.read("name", out.name) &&
      r.read("version", out.version) && r.read("loader_version", out.loader_version) &&
      r.read("java_version", out.java_version) && r.read("java_path", out.java_path) &&
      r.read("memory_min", out.memory_min) && r.read("memory_max", out.memory_max) &&
      r.read("java_args", out.java_args) && r.read("game_args", out.game_args) &&
      r.read("launch_hooks", out.launch_hooks) && r.read("dir", out.dir) && r.read("port", out.port) &&
      r.read("rcon_enabled", out.rcon_enabled) && r.read("rcon_port", out.rcon_port) &&
      r.read("rcon_password", out.rcon_password) && r.read("username", out.username) &&
      r.read("auto_restart", out.auto_restart) && r.read("last_played", out.last_played) &&
      r.read("total_playtime", total_playtime) && r.read("notes", out.notes) &&
      r.read("installation_step", out.installation_step) &&
      r.read("installation_error", out.installation_error) && r.read("backup_enabled", backup_enabled) &&
      r.read("share_mode", share_mode) && r.read("isolated_settings", isolated_settings) &&
      r.read("created_at", out.created_at) && r.read("updated_at", out.updated_at);
  if (r.error()) return std::unexpected(std::move(*r.error()));
  out.game_type = db::parse_game_type(game_type).value_or(GameType::Minecraft);
  out.loader = db::parse_loader_type(loader).value_or(LoaderType::Vanilla);
  out.instance_type = instance_type_from_text(instance_type);
  out.status = db::parse_instance_status(status);
  out.total_playtime = total_playtime.value_or(0);
  if (backup_enabled) out.backup_enabled = *backup_enabled != 0;
  out.isolated_settings = isolated_settings.value_or(0) != 0;
  out.share_mode = share_mode ? std::move(*share_mode) : default_share_mode();
  return out;
}

Result<std::optional<Instance>> load_instance(db::Connection& conn, std::string_view id) {
  return conn.query_optional(fmt::format("SELECT {} FROM instances WHERE id = ?1", kInstanceColumns),
                             instance_from_row, id);
}

Result<Instance> read_instance_by_id(std::string_view id) {
  std::string wanted(id);
  return base::rt::run_blocking([wanted]() -> Result<Instance> {
    auto conn = db::get_pooled_conn();
    if (!conn) return std::unexpected(std::move(conn.error()));
    auto found = load_instance(**conn, wanted);
    // Any failure past the connection (no row, an unreadable row) means the
    // caller's instance is not there as far as it can be used.
    if (!found || !*found) return std::unexpected(LauncherError::instance_not_found(wanted));
    return std::move(**found);
  });
}

Result<std::vector<Instance>> fetch_all_instances() {
  return base::rt::run_blocking([]() -> Result<std::vector<Instance>> {
    auto conn = db::get_pooled_conn();
    if (!conn) return std::unexpected(std::move(conn.error()));
    return (*conn)->query_all(
        fmt::format("SELECT {}, pid FROM instances ORDER BY created_at DESC", kInstanceColumns),
        instance_from_row);
  });
}

}  // namespace corvane::instances
