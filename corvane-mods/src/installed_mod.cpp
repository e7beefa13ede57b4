// SPDX-License-Identifier: MIT
#include "corvane/mods/installed_mod.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <utility>

#include "corvane/db/pool.hpp"

namespace corvane::mods {

namespace {

constexpr std::array<std::string_view, 4> kOriginTexts = {"modrinth", "curseforge", "local", "modpack"};

}  // namespace

std::string_view mod_origin_text(ModOrigin origin) { return kOriginTexts[static_cast<std::size_t>(origin)]; }

Result<ModOrigin> mod_origin_from_column(const db::Row& row, int column) {
  auto text = row.get<std::string>(column);
  if (!text) return std::unexpected(std::move(text.error()));
  for (std::size_t i = 0; i < kOriginTexts.size(); ++i) {
    if (*text == kOriginTexts[i]) return static_cast<ModOrigin>(i);
  }
  return std::unexpected(LauncherError::database(
      SQLITE_MISMATCH, fmt::format("Conversion error at index: {}, name: {}: Unknown ModSource: {}", column,
                                   row.column_name(column), *text)));
}

Result<InstalledMod> installed_mod_from_row(const db::Row& row) {
  InstalledMod mod;
  if (auto ok = row.read(mod.id, mod.instance_id, mod.slug, mod.mod_id, mod.name, mod.version,
                         mod.minecraft_version);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  auto origin = mod_origin_from_column(row, 7);
  if (!origin) return std::unexpected(std::move(origin.error()));
  mod.source = *origin;
  std::optional<bool> update_available;
  std::optional<bool> version_pinned;
  if (auto ok =
          row.read_at(8, mod.source_id, mod.file_name, mod.enabled, mod.auto_update, mod.icon_url, mod.author,
                      mod.latest_version, mod.latest_version_id, update_available, mod.update_checked_at,
                      mod.client_side, mod.server_side, mod.file_size, mod.version_id, version_pinned);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  mod.update_available = update_available.value_or(false);
  mod.version_pinned = version_pinned.value_or(false);
  return mod;
}

Result<std::vector<InstalledMod>> load_instance_mods(std::string_view instance_id) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  static const std::string sql =
      fmt::format("SELECT {} FROM mods WHERE instance_id = ?1 ORDER BY name", INSTALLED_MOD_COLUMNS);
  return (*conn)->query_all(sql, installed_mod_from_row, instance_id);
}

}  // namespace corvane::mods
