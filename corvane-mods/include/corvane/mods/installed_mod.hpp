// SPDX-License-Identifier: MIT
// The installed-mod record: one row of the `mods` table as every mod feature
// passes it around, with its origin, and the read of an instance's mod list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::mods {

using base::LauncherError;
using base::Result;
using base::Status;

// Where a mod file came from; stored in `source` as "modrinth", "curseforge",
// "local" or "modpack".
enum class ModOrigin : std::uint8_t { Modrinth, CurseForge, Local, Modpack };

std::string_view mod_origin_text(ModOrigin origin);

// Reads a `source` column: it must hold exactly one of the four texts; any
// other text fails with "Unknown ModSource: {text}", another storage class
// as a type mismatch.
Result<ModOrigin> mod_origin_from_column(const db::Row& row, int column);

struct InstalledMod {
  std::int64_t id = 0;
  std::string instance_id;
  std::string slug;
  std::optional<std::string> mod_id;
  std::string name;
  std::string version;
  std::optional<std::string> version_id;
  std::string minecraft_version;
  ModOrigin source = ModOrigin::Local;
  std::optional<std::string> source_id;
  std::string file_name;
  std::optional<std::int64_t> file_size;
  bool enabled = false;
  bool auto_update = false;
  std::optional<std::string> icon_url;
  std::optional<std::string> author;
  std::optional<std::string> client_side;
  std::optional<std::string> server_side;
  std::optional<std::string> latest_version;
  std::optional<std::string> latest_version_id;
  bool update_available = false;
  std::optional<std::string> update_checked_at;
  bool version_pinned = false;
};

// The 23 columns `installed_mod_from_row` expects, in its order.
inline constexpr std::string_view INSTALLED_MOD_COLUMNS =
    "id, instance_id, slug, mod_id, name, version, minecraft_version, source, source_id, file_name, "
    "enabled, auto_update, icon_url, author, latest_version, latest_version_id, update_available, "
    "update_checked_at, client_side, server_side, file_size, version_id, version_pinned";

// Decodes the columns of INSTALLED_MOD_COLUMNS strictly, in order; the first
// column that fails is the row's error.
Result<InstalledMod> installed_mod_from_row(const db::Row& row);

// Every mod of the instance, ordered by name (byte order), on a pooled
// connection taken here. Blocking: callers run it inside their own blocking
// jobs. One row that fails to decode fails the whole list.
Result<std::vector<InstalledMod>> load_instance_mods(std::string_view instance_id);

}  // namespace corvane::mods
