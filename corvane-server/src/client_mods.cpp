// SPDX-License-Identifier: MIT
#include "corvane/server/client_mods.hpp"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <system_error>

#include "corvane/catalog/modrinth/client.hpp"
#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/security/manifest.hpp"
#include "files.hpp"

namespace corvane::server {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

constexpr std::string_view kServerLog = "corvane_lib::server";
constexpr std::string_view kCacheFileName = "mod_side_cache.json";
constexpr std::string_view kDisabledSuffix = ".disabled";

GameServerError io_error(const base::LauncherError& error) {
  return GameServerError::io(error.kind == base::ErrorKind::Io ? error.io.message : error.display());
}

GameServerError unsafe_name(std::string_view name) {
  return GameServerError::make(GameServerErrorKind::Config, fmt::format("Unsafe mod file name: {}", name));
}

// The name without every trailing ".disabled".
std::string enabled_name(std::string name) {
  while (name.ends_with(kDisabledSuffix)) name.resize(name.size() - kDisabledSuffix.size());
  return name;
}

// The entries of the mods folder whose extension is exactly "disabled", in
// listing order, each with its final name (empty when it is not valid text).
ServerResult<std::vector<std::string>> disabled_entries(const fs::path& mods) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(mods, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != kDisabledSuffix) continue;
    std::string name = it->path().filename().string();
    if (!base::is_valid_utf8(name)) name.clear();
    names.push_back(std::move(name));
  }
  if (ec) return std::unexpected(GameServerError::io(ec));
  return names;
}

template <class T>
std::expected<T, std::string> as_text(ServerResult<T> result) {
  if (!result) return std::unexpected(format_game_server_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

std::expected<void, std::string> mark_mod(const std::string& instance_id, const std::string& file_name,
                                          std::string_view client_side, std::string_view server_side) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  if (!base::is_plain_file_name(file_name))
    return std::unexpected(format_game_server_error(unsafe_name(file_name)));
  const fs::path path = *mods / file_name;
  if (!exists_quietly(path)) {
    return std::unexpected(
        format_game_server_error(GameServerError::make(GameServerErrorKind::ServerNotFound, file_name)));
  }
  auto hashes = hash_mod_file(path);
  if (!hashes) return std::unexpected(format_game_server_error(hashes.error()));
  ModSideInfo entry{hashes->first,
                    std::move(hashes->second),
                    std::string(client_side),
                    std::string(server_side),
                    std::nullopt,
                    file_name,
                    ModSideSource::UserMarked};
  {
    auto& shared = mod_side_cache();
    std::unique_lock writing(shared.lock);
    shared.cache.insert(hashes->first, std::move(entry));
  }
  return as_text(save_side_cache(base::base_dir()));
}

}  // namespace

std::string_view display_name(ModSideSource source) {
  switch (source) {
    case ModSideSource::Modrinth: return "Modrinth";
    case ModSideSource::CurseForge: return "CurseForge";
    case ModSideSource::Cache: return "Cache";
    case ModSideSource::UserMarked: return "UserMarked";
    case ModSideSource::Unknown: return "Unknown";
  }
  return "Unknown";
}

void ModSideCache::insert(const std::string& key, ModSideInfo entry) {
  if (auto found = mods.find(key); found != mods.end()) {
    found->second = std::move(entry);
    return;
  }
  queue.push_back(key);
  while (mods.size() >= kModSideCacheLimit && !queue.empty()) {
    mods.erase(queue.front());
    queue.pop_front();
  }
  mods.emplace(key, std::move(entry));
}

SharedModSideCache& mod_side_cache() {
  static SharedModSideCache shared;
  return shared;
}

void load_side_cache() {
  const fs::path file = base::base_dir() / kCacheFileName;
  if (!exists_quietly(file)) return;
  auto text = read_text_file(file);
  if (!text) {
    log::warn(kServerLog, "Failed to load client mod side cache: {}", format_game_server_error(text.error()));
    return;
  }
  auto loaded = base::codec::from_json<ModSideCache>(*text);
  if (!loaded || loaded->version != kModSideCacheVersion) return;
  for (const auto& [key, entry] : loaded->mods) loaded->queue.push_back(key);
  auto& shared = mod_side_cache();
  std::size_t entries = 0;
  {
    std::unique_lock writing(shared.lock);
    shared.cache = std::move(*loaded);
    entries = shared.cache.mods.size();
  }
  log::info(kClientModsLog, "Loaded mod side cache with {} entries", entries);
}

ServerResult<void> save_side_cache(const fs::path& folder) {
  auto& shared = mod_side_cache();
  // Held until the file is written, so no insert lands between the two.
  std::shared_lock reading(shared.lock);
  auto text = base::codec::try_to_json_pretty(shared.cache);
  if (!text) return std::unexpected(GameServerError::make(GameServerErrorKind::Json, text.error()));
  if (auto written = base::write_file_atomic_sync(folder / kCacheFileName, *text); !written)
    return std::unexpected(io_error(written.error()));
  return {};
}

ServerResult<std::pair<std::string, std::string>> hash_mod_file(const fs::path& path) {
  constexpr std::array kinds{base::DigestKind::Sha1, base::DigestKind::Sha512};
  auto digests = base::file_digests_hex(path, kinds);
  if (!digests) return std::unexpected(io_error(digests.error()));
  return std::pair{std::move(digests->hex[0]), std::move(digests->hex[1])};
}

std::map<std::string, ModSideInfo> lookup_modrinth_sides(
    const std::vector<std::pair<std::string, std::string>>& jars) {
  std::map<std::string, ModSideInfo> result;
  std::vector<std::string> hashes;
  for (const auto& [sha1, sha512] : jars) hashes.push_back(sha1);
  if (hashes.empty()) return result;
  auto versions = catalog::fetch_modrinth_versions_by_hashes(hashes, "sha1");
  if (!versions) {
    log::warn(kClientModsLog, "Modrinth batch lookup failed: {}", versions.error().display());
    return result;
  }
  std::vector<std::string> project_ids;
  for (const auto& [hash, version] : *versions) project_ids.push_back(version.project_id);
  auto projects = catalog::fetch_modrinth_projects(project_ids);
  if (!projects) {
    log::warn(kClientModsLog, "Modrinth batch project lookup failed: {}", projects.error().display());
    return result;
  }
  std::map<std::string, const catalog::ModrinthProject*> by_id;
  for (const auto& project : *projects) by_id.emplace(project.id, &project);
  for (const auto& [hash, version] : *versions) {
    std::string sha512;
    for (const auto& [sha1, digest] : jars) {
      if (sha1 == hash) {
        sha512 = digest;
        break;
      }
    }
    const auto project = by_id.find(version.project_id);
    if (project == by_id.end()) continue;
    const catalog::ModrinthProject& p = *project->second;
    result.insert_or_assign(hash, ModSideInfo{hash, std::move(sha512), p.client_side, p.server_side, p.slug,
                                              p.title, ModSideSource::Modrinth});
  }
  return result;
}

ServerResult<void> disable_mod(const fs::path& mods, const std::string& name) {
  if (!base::is_plain_file_name(name)) return std::unexpected(unsafe_name(name));
  const std::string target_name = name + std::string(kDisabledSuffix);
  const fs::path source = mods / name;
  if (!exists_quietly(source)) return {};
  std::error_code ec;
  fs::rename(source, mods / target_name, ec);
  if (ec) return std::unexpected(GameServerError::io(ec));
  log::info(kClientModsLog, "Disabled client mod: {}", name);
  update_manifest_after_rename(mods, name, target_name);
  return {};
}

ServerResult<void> enable_mod(const fs::path& mods, const std::string& name) {
  if (!base::is_plain_file_name(name)) return std::unexpected(unsafe_name(name));
  const bool suffixed = name.ends_with(kDisabledSuffix);
  const std::string disabled = suffixed ? name : name + std::string(kDisabledSuffix);
  const std::string enabled = suffixed ? enabled_name(name) : name;
  const fs::path from = mods / disabled;
  if (!exists_quietly(from)) return {};
  std::error_code ec;
  fs::rename(from, mods / enabled, ec);
  if (ec) return std::unexpected(GameServerError::io(ec));
  log::info(kClientModsLog, "Enabled mod: {}", enabled);
  update_manifest_after_rename(mods, disabled, enabled);
  return {};
}

void update_manifest_after_rename(const fs::path& mods, const std::string& old_name,
                                  const std::string& new_name) {
  const fs::path parent = mods.parent_path();
  const std::string instance_id = parent.filename().string();
  if (parent.empty() || instance_id.empty() || !base::is_valid_utf8(instance_id)) return;
  auto updated = security::update_integrity_manifest_files(
      instance_id, {base::join_path_string("mods", old_name), base::join_path_string("mods", new_name)});
  if (!updated) {
    log::warn(kClientModsLog, "[integrity] Failed to update manifest after mod rename in {}: {}", instance_id,
              updated.error().display());
  }
}

std::expected<void, std::string> disable_mod_file(std::string instance_id, std::string file_name) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  return as_text(disable_mod(*mods, file_name));
}

std::expected<void, std::string> enable_mod_file(std::string instance_id, std::string file_name) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  return as_text(enable_mod(*mods, file_name));
}

std::expected<std::vector<std::string>, std::string> get_disabled_mods_list(std::string instance_id) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  if (!exists_quietly(*mods)) return std::vector<std::string>{};
  auto names = disabled_entries(*mods);
  if (!names) return std::unexpected(format_game_server_error(names.error()));
  std::erase_if(*names, [](const std::string& name) { return name.empty(); });
  return std::move(*names);
}

std::expected<std::vector<std::string>, std::string> enable_all_disabled_mods(std::string instance_id) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  if (!exists_quietly(*mods)) return std::vector<std::string>{};
  auto names = disabled_entries(*mods);
  if (!names) return std::unexpected(format_game_server_error(names.error()));
  std::vector<std::string> enabled;
  for (const std::string& name : *names) {
    if (auto done = enable_mod(*mods, name); !done)
      return std::unexpected(format_game_server_error(done.error()));
    enabled.push_back(enabled_name(name));
  }
  return enabled;
}

std::expected<void, std::string> mark_mod_as_client_only(std::string instance_id, std::string file_name) {
  return mark_mod(instance_id, file_name, "required", "unsupported");
}

std::expected<void, std::string> mark_mod_as_server_compatible(std::string instance_id,
                                                               std::string file_name) {
  return mark_mod(instance_id, file_name, "optional", "optional");
}

}  // namespace corvane::server
