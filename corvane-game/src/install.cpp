// SPDX-License-Identifier: MIT
#include "corvane/game/install.hpp"

#include <fmt/format.h>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/assets.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/rules.hpp"
#include "corvane/game/version_lookup.hpp"
#include "corvane/settings/store.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;
namespace rt = base::rt;
using base::LauncherError;
using base::Status;
using download::DownloadItem;

namespace {

Status check_cancel(const std::optional<rt::CancellationToken>& cancel) {
  if (cancel && cancel->is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  return {};
}

Status create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, dir.string()));
  return {};
}

bool matches_on_pool(const fs::path& path, std::string_view expected) {
  auto matched = rt::run_blocking([&] { return file_matches_hash(path, expected); });
  return matched && *matched;
}

// The record, downloaded when absent and checked against the digest its
// content address names.
Status ensure_version_record(std::string_view version_id, const fs::path& record_path,
                             const download::DownloadManager& downloader) {
  if (detail::path_exists(record_path)) return {};
  auto url = resolve_version_url(version_id);
  if (!url) return std::unexpected(std::move(url.error()));
  return downloader.download_file(*url, record_path, fmt::format("Minecraft {} Manifest", version_id),
                                  record_sha1_from_url(*url));
}

// Queues the game JAR when absent or when its content no longer matches the
// record, so that a repair replaces a damaged JAR.
Status queue_game_jar(const VersionJson& version, std::string_view version_id, bool server,
                      std::vector<DownloadItem>& queue) {
  auto jar_path = server ? base::server_jar_path(version_id) : base::version_jar_path(version_id);
  if (!jar_path) return std::unexpected(std::move(jar_path.error()));
  const fs::path& jar = *jar_path;
  const char* side = server ? "Server" : "Client";
  const std::optional<DownloadInfo>* entry = nullptr;
  if (version.downloads) entry = server ? &version.downloads->server : &version.downloads->client;

  if (detail::path_exists(jar)) {
    if (entry == nullptr || !*entry || matches_on_pool(jar, (*entry)->sha1)) return {};
    log::warn(kLogTarget, "{} JAR of {} does not match its SHA-1, downloading it again", side, version_id);
  }
  if (!version.downloads)
    return std::unexpected(LauncherError::download_failed("No downloads in version JSON"));
  if (!*entry)
    return std::unexpected(LauncherError::download_failed(fmt::format("{} JAR not available", side)));
  queue.push_back({.url = (*entry)->url,
                   .dest = jar,
                   .name = fmt::format("Minecraft {} {}", version_id, side),
                   .sha1 = (*entry)->sha1,
                   .size = (*entry)->size});
  return {};
}

// How many of a group's downloads failed, and the first failure.
base::Result<std::pair<std::size_t, std::optional<LauncherError>>> group_outcome(
    download::DownloadBatch& batch, std::size_t group) {
  auto results = batch.wait(group);
  if (!results) return std::unexpected(std::move(results.error()));
  std::size_t failed = 0;
  std::optional<LauncherError> first;
  for (auto& result : *results) {
    if (result) continue;
    if (!first) first = std::move(result.error());
    ++failed;
  }
  return std::pair{failed, std::move(first)};
}

void queue_libraries(const VersionJson& version, const platform::GameOs& os,
                     std::vector<DownloadItem>& queue) {
  const fs::path libraries = base::libraries_dir();
  for (const Library& library : version.libraries) {
    if (!rules_allow(library.rules, os)) continue;
    if (const auto& artifact = library.downloads.artifact) {
      queue_library_download(base::join_path_string(libraries, artifact->path), library.name, *artifact,
                             queue);
    }
    if (const Artifact* natives = library.natives_artifact(os)) {
      queue_library_download(base::join_path_string(libraries, natives->path),
                             fmt::format("{} (natives)", library.name), *natives, queue);
    }
  }
}

// Once the asset index is in, the objects it lists that are not on disk yet
// join the running batch.
struct AssetsQueued {
  std::size_t group = 0;
  std::size_t count = 0;
  fs::path objects;
  std::vector<AssetEntry> virtual_entries;
};

base::Result<AssetsQueued> queue_assets(const fs::path& index_path, download::DownloadBatch& batch) {
  auto text = detail::read_utf8_file(index_path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto index = AssetIndexJson::from_json_slice(*text);
  if (!index) return std::unexpected(LauncherError::json(std::move(index.error())));

  AssetsQueued queued;
  queued.objects = base::assets_dir() / "objects";
  const std::string resources = settings::endpoint_address(base::endpoints::kGameResources);
  if (index->is_virtual) queued.virtual_entries.reserve(index->objects.size());
  std::vector<DownloadItem> queue;
  for (const auto& [name, object] : index->objects) {
    if (!is_valid_asset_hash(object.hash)) {
      log::warn(kLogTarget, "Skipping asset with invalid hash: {} ({})", name, object.hash);
      continue;
    }
    const std::string prefix = object.hash.substr(0, 2);
    const fs::path path = queued.objects / prefix / object.hash;
    if (index->is_virtual) queued.virtual_entries.push_back({name, object.hash});
    if (detail::path_exists(path) && matches_on_pool(path, object.hash)) continue;
    queue.push_back({.url = resources + prefix + "/" + object.hash,
                     .dest = path,
                     .name = fmt::format("Asset {}", object.hash),
                     .sha1 = object.hash,
                     .size = object.size});
  }
  queued.count = queue.size();
  queued.group = batch.add(std::move(queue));
  return queued;
}

Status finish_assets(AssetsQueued queued, const AssetIndex& asset_index, download::DownloadBatch& batch) {
  if (queued.count > 0) {
    auto outcome = group_outcome(batch, queued.group);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (outcome->first > 0) {
      log::warn(kLogTarget, "{}/{} asset downloads failed (non-critical, game may still work)",
                outcome->first, queued.count);
    }
  }
  if (!queued.virtual_entries.empty()) {
    auto built = materialize_virtual_assets(std::move(queued.virtual_entries), queued.objects,
                                            base::assets_dir() / "virtual" / asset_index.id);
    if (!built)
      log::warn(kLogTarget, "Failed to materialize virtual assets tree: {}", built.error().display());
  }
  return {};
}

}  // namespace

bool file_matches_hash(const fs::path& path, std::string_view expected) {
  auto matched = base::verify_file_hash(path, expected);
  return matched && *matched;
}

void queue_library_download(const fs::path& dest, std::string_view name, const Artifact& artifact,
                            std::vector<DownloadItem>& queue) {
  if (detail::path_exists(dest) && matches_on_pool(dest, artifact.sha1)) return;
  queue.push_back({.url = artifact.url,
                   .dest = dest,
                   .name = std::string(name),
                   .sha1 = artifact.sha1,
                   .size = artifact.size});
}

Status install_version_files(std::string_view version_id, bool server,
                             const download::DownloadManager& downloader,
                             const std::optional<rt::CancellationToken>& cancel, const platform::GameOs& os) {
  auto folder = base::version_dir(version_id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  log::info(kLogTarget, "Installing Minecraft version: {}", version_id);
  if (auto ok = check_cancel(cancel); !ok) return ok;
  if (auto made = create_dirs(*folder); !made) return made;

  const fs::path record_path = *base::version_json_path(version_id);
  if (auto record = ensure_version_record(version_id, record_path, downloader); !record) return record;
  auto version = read_version_file(record_path);
  if (!version) return std::unexpected(std::move(version.error()));

  std::vector<DownloadItem> required;
  if (auto jar = queue_game_jar(*version, version_id, server, required); !jar) return jar;
  if (auto ok = check_cancel(cancel); !ok) return ok;
  queue_libraries(*version, os, required);

  // One running batch: the asset index is fetched beside the JAR and the
  // libraries, and the objects it lists join them as soon as it is in, so
  // the network never waits for one step to end.
  const AssetIndex* asset_index = nullptr;
  fs::path index_path;
  if (!server) {
    if (!version->asset_index) return std::unexpected(LauncherError::invalid_config("Asset index not found"));
    asset_index = &*version->asset_index;
    auto indexed = base::asset_index_path(asset_index->id);
    if (!indexed) return std::unexpected(std::move(indexed.error()));
    index_path = std::move(*indexed);
    if (auto made = create_dirs(index_path.parent_path()); !made) return made;
  }
  download::DownloadBatch batch(downloader, kInstallDownloadLimit, cancel);
  const std::size_t required_count = required.size();
  const std::size_t required_group = batch.add(std::move(required));
  std::optional<base::Result<AssetsQueued>> assets;
  if (asset_index) {
    // Fetched here while the batch runs: the objects can't be queued before
    // it is in, so it is placed on its own rather than with the batch's next
    // round.
    if (auto fetched =
            downloader.download_file(asset_index->url, index_path,
                                     fmt::format("Asset Index {}", asset_index->id), asset_index->sha1)) {
      assets = queue_assets(index_path, batch);
    } else {
      assets = std::unexpected(std::move(fetched.error()));
    }
  }

  auto outcome = group_outcome(batch, required_group);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (outcome->first > 0) {
    log::error(kLogTarget, "{}/{} library downloads failed", outcome->first, required_count);
    return std::unexpected(std::move(*outcome->second));
  }
  if (!assets) return {};
  if (!*assets) return std::unexpected(std::move(assets->error()));
  return finish_assets(std::move(**assets), *asset_index, batch);
}

}  // namespace corvane::game
