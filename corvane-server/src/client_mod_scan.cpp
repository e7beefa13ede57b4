// SPDX-License-Identifier: MIT
#include "corvane/server/client_mod_scan.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <future>
#include <memory>
#include <mutex>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/rt/sync.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::server {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

// Jars hashed at the same time within one scan.
constexpr std::size_t kHashSlots = 8;

struct ScannedJar {
  fs::path path;
  std::string sha1;
  std::string sha512;
};

bool is_client_only(const ModSideInfo& info) { return info.server_side == "unsupported"; }

std::string file_name_of(const fs::path& path) {
  std::string name = path.filename().string();
  return base::is_valid_utf8(name) ? name : std::string();
}

// The "*.jar" entries in listing order (the entry's type is not looked at).
ServerResult<std::vector<fs::path>> list_jars(const fs::path& mods) {
  std::vector<fs::path> jars;
  std::error_code ec;
  fs::directory_iterator it(mods, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".jar") jars.push_back(it->path());
  }
  if (ec) return std::unexpected(GameServerError::io(ec));
  return jars;
}

// Hashes every jar, at most kHashSlots at once; the results keep the order of
// `paths`, and a jar that can't be hashed is left out with a warning.
std::vector<ScannedJar> hash_jars(const std::vector<fs::path>& paths) {
  auto slots = std::make_shared<base::rt::Semaphore>(kHashSlots);
  std::vector<std::future<std::optional<ScannedJar>>> tasks;
  tasks.reserve(paths.size());
  for (const fs::path& path : paths) {
    tasks.push_back(base::rt::blocking_pool().submit([path, slots]() -> std::optional<ScannedJar> {
      auto hashes = [&] {
        base::rt::Permit permit = slots->acquire();
        return hash_mod_file(path);
      }();
      if (!hashes) {
        log::warn(kClientModsLog, "Failed to hash {}: {}", path.string(),
                  format_game_server_error(hashes.error()));
        return std::nullopt;
      }
      return ScannedJar{path, std::move(hashes->first), std::move(hashes->second)};
    }));
  }
  std::vector<ScannedJar> scanned;
  for (auto& task : tasks) {
    try {
      if (auto jar = task.get()) scanned.push_back(std::move(*jar));
    } catch (const std::exception&) {
      // A task that died is skipped like a jar that could not be read.
    }
  }
  return scanned;
}

ClientModInfo report(const fs::path& path, const ModSideInfo& info, ModSideSource source,
                     std::string reason) {
  return ClientModInfo{file_name_of(path), info.sha1, info.mod_id, info.mod_name, source,
                       std::move(reason),  false};
}

}  // namespace

ServerResult<std::vector<ClientModInfo>> scan_mods_folder(const fs::path& mods) {
  std::vector<ClientModInfo> result;
  std::error_code ec;
  if (!fs::exists(mods, ec) || ec) return result;
  auto paths = list_jars(mods);
  if (!paths) return std::unexpected(std::move(paths.error()));
  const std::vector<ScannedJar> scanned = hash_jars(*paths);
  if (scanned.empty()) return result;
  log::info(kClientModsLog, "Scanning {} mods for client-side detection...", scanned.size());

  auto& shared = mod_side_cache();
  std::vector<std::pair<fs::path, ModSideInfo>> cached;
  std::vector<const ScannedJar*> uncached;
  {
    std::shared_lock reading(shared.lock);
    for (const ScannedJar& jar : scanned) {
      if (auto hit = shared.cache.mods.find(jar.sha1); hit != shared.cache.mods.end()) {
        cached.emplace_back(jar.path, hit->second);
      } else {
        uncached.push_back(&jar);
      }
    }
  }
  log::info(kClientModsLog, "Found {} cached, {} need API lookup", cached.size(), uncached.size());

  std::vector<std::pair<std::string, std::string>> pairs;
  for (const ScannedJar* jar : uncached) pairs.emplace_back(jar->sha1, jar->sha512);
  std::map<std::string, ModSideInfo> resolved = lookup_modrinth_sides(pairs);
  log::info(kClientModsLog, "Modrinth batch resolved {} of {}", resolved.size(), uncached.size());
  {
    std::unique_lock writing(shared.lock);
    for (const auto& [sha1, info] : resolved) shared.cache.insert(sha1, info);
  }

  for (const auto& [path, info] : cached) {
    if (!is_client_only(info)) continue;
    result.push_back(
        report(path, info, ModSideSource::Cache,
               fmt::format("client_side={}, server_side={} (cached)", info.client_side, info.server_side)));
  }
  for (const ScannedJar* jar : uncached) {
    const auto found = resolved.find(jar->sha1);
    if (found == resolved.end()) {
      ModSideInfo unknown{jar->sha1,    jar->sha512,           "unknown", "unknown", std::nullopt,
                          std::nullopt, ModSideSource::Unknown};
      std::unique_lock writing(shared.lock);
      shared.cache.insert(jar->sha1, std::move(unknown));
      continue;
    }
    const ModSideInfo& info = found->second;
    if (!is_client_only(info)) continue;
    ClientModInfo fresh = report(jar->path, info, info.source,
                                 fmt::format("client_side={}, server_side={} ({})", info.client_side,
                                             info.server_side, display_name(info.source)));
    fresh.sha1 = jar->sha1;
    result.push_back(std::move(fresh));
  }

  if (auto saved = save_side_cache(base::base_dir()); !saved) {
    log::warn(kClientModsLog, "Failed to save mod side cache: {}", format_game_server_error(saved.error()));
  }
  return result;
}

ServerResult<std::vector<ClientModInfo>> disable_client_mods(const fs::path& mods) {
  auto found = scan_mods_folder(mods);
  if (!found) return found;
  for (ClientModInfo& mod : *found) {
    if (auto done = disable_mod(mods, mod.file_name); !done) return std::unexpected(std::move(done.error()));
    mod.disabled = true;
  }
  if (!found->empty()) {
    std::vector<std::string> names;
    for (const ClientModInfo& mod : *found) names.push_back(mod.file_name);
    log::info(kClientModsLog, "Auto-disabled {} client mods for server: {}", found->size(), names);
  }
  return found;
}

std::expected<std::uint64_t, std::string> prepare_server_client_mods(const fs::path& mods) {
  auto disabled = disable_client_mods(mods);
  if (!disabled) return std::unexpected(format_game_server_error(disabled.error()));
  return disabled->size();
}

namespace {

std::expected<std::vector<ClientModInfo>, std::string> for_instance(
    const std::string& instance_id, ServerResult<std::vector<ClientModInfo>> (*run)(const fs::path&)) {
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(mods.error().display());
  auto found = run(*mods);
  if (!found) return std::unexpected(format_game_server_error(found.error()));
  return std::move(*found);
}

}  // namespace

std::expected<std::vector<ClientModInfo>, std::string> scan_client_mods(std::string instance_id) {
  return for_instance(instance_id, &scan_mods_folder);
}

std::expected<std::vector<ClientModInfo>, std::string> disable_client_mods_for_server(
    std::string instance_id) {
  return for_instance(instance_id, &disable_client_mods);
}

}  // namespace corvane::server
