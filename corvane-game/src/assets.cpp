// SPDX-License-Identifier: MIT
#include "corvane/game/assets.hpp"

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Status;

namespace {

void place_asset(const AssetEntry& entry, const fs::path& objects_dir, const fs::path& target_dir) {
  if (!is_valid_asset_hash(entry.hash) || !base::is_safe_relative_path(entry.name)) {
    log::warn(kLogTarget, "Skipping asset with unsafe/invalid virtual path: {}", entry.name);
    return;
  }
  const fs::path source = objects_dir / entry.hash.substr(0, 2) / entry.hash;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return;
  const fs::path dest = fs::path(base::join_path_string(target_dir, entry.name));
  if (fs::exists(fs::symlink_status(dest, ec))) return;
  if (dest.has_parent_path()) {
    fs::create_directories(dest.parent_path(), ec);
    if (ec) {
      log::warn(kLogTarget, "Failed to create virtual asset dir {}: {}", dest.parent_path().string(),
                ec.message());
      return;
    }
  }
  fs::create_hard_link(source, dest, ec);
  if (!ec) return;
  fs::copy_file(source, dest, ec);
  if (ec) {
    log::warn(kLogTarget, "Failed to materialize virtual asset {} ({} -> {}): {}", entry.name,
              source.string(), dest.string(), ec.message());
  }
}

}  // namespace

bool is_valid_asset_hash(std::string_view hash) { return hash.size() >= 2 && detail::is_hex_text(hash); }

std::vector<AssetEntry> asset_entries(const AssetIndexJson& index) {
  std::vector<AssetEntry> entries;
  entries.reserve(index.objects.size());
  for (const auto& [name, object] : index.objects) entries.push_back({name, object.hash});
  return entries;
}

Status materialize_virtual_assets(std::vector<AssetEntry> entries, const fs::path& objects_dir,
                                  const fs::path& target_dir) {
  return detail::run_blocking_io([entries = std::move(entries), objects_dir, target_dir]() -> Status {
    for (const AssetEntry& entry : entries) place_asset(entry, objects_dir, target_dir);
    return {};
  });
}

Status materialize_legacy_resources(const VersionJson& version, const fs::path& game_dir) {
  if (!version.assets) return {};
  auto index_path = base::asset_index_path(*version.assets);
  if (!index_path) return std::unexpected(std::move(index_path.error()));
  if (!detail::path_exists(*index_path)) return {};
  auto text = detail::read_utf8_file(*index_path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto index = AssetIndexJson::from_json_slice(*text);
  if (!index) return std::unexpected(LauncherError::json(std::move(index.error())));
  // Old indexes mark the folder either way: the pre-1.6 index says
  // `map_to_resources`, other legacy ones `virtual`; games of both read their
  // sounds from the game folder's `resources`.
  if (!index->map_to_resources && !index->is_virtual) return {};
  return materialize_virtual_assets(asset_entries(*index), base::assets_dir() / "objects",
                                    game_dir / "resources");
}

}  // namespace corvane::game
