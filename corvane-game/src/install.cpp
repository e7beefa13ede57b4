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

// Ids taken from outside (the caller, the record) become folder and file names;
// anything but one plain name could place files outside the shared folders.
Status check_plain_name(std::string_view what, std::string_view name) {
  if (base::is_plain_file_name(name)) return {};
  return std::unexpected(LauncherError::invalid_config(fmt::format("Invalid {}: {}", what, name)));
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

// The game JAR, downloaded when absent or when its content no longer matches
// the record, so that a repair replaces a damaged JAR.
Status ensure_game_jar(const VersionJson& version, std::string_view version_id, bool server,
                       const download::DownloadManager& downloader) {
  const fs::path jar = server ? base::server_jar_path(version_id) : base::version_jar_path(version_id);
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
  return downloader.download_file((*entry)->url, jar, fmt::format("Minecraft {} {}", version_id, side),
                                  (*entry)->sha1);
}

// Runs one batch; answers the results or the batch's own failure.
base::Result<std::pair<std::size_t, std::optional<LauncherError>>> run_batch(
    std::vector<DownloadItem> queue, std::size_t limit, const download::DownloadManager& downloader,
    const std::optional<rt::CancellationToken>& cancel) {
  auto results = downloader.download_batch(std::move(queue), limit, cancel);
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

Status install_libraries(const VersionJson& version, const download::DownloadManager& downloader,
                         const std::optional<rt::CancellationToken>& cancel, const platform::GameOs& os) {
  const fs::path libraries = base::libraries_dir();
  std::vector<DownloadItem> queue;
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
  if (queue.empty()) return {};
  const std::size_t total = queue.size();
  auto outcome = run_batch(std::move(queue), kLibraryDownloadLimit, downloader, cancel);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (outcome->first == 0) return {};
  log::error(kLogTarget, "{}/{} library downloads failed", outcome->first, total);
  return std::unexpected(std::move(*outcome->second));
}

Status install_assets(const VersionJson& version, const download::DownloadManager& downloader,
                      const std::optional<rt::CancellationToken>& cancel) {
  if (!version.asset_index) return std::unexpected(LauncherError::invalid_config("Asset index not found"));
  const AssetIndex& asset_index = *version.asset_index;
  if (auto named = check_plain_name("asset index id", asset_index.id); !named) return named;
  const fs::path assets = base::assets_dir();
  const fs::path indexes = assets / "indexes";
  if (auto made = create_dirs(indexes); !made) return made;
  const fs::path index_path = indexes / (asset_index.id + ".json");
  if (auto fetched = downloader.download_file(
          asset_index.url, index_path, fmt::format("Asset Index {}", asset_index.id), asset_index.sha1);
      !fetched) {
    return fetched;
  }
  auto text = detail::read_utf8_file(index_path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto index = AssetIndexJson::from_json_slice(*text);
  if (!index) return std::unexpected(LauncherError::json(std::move(index.error())));

  const fs::path objects = assets / "objects";
  const std::string resources = settings::endpoint_address(base::endpoints::kGameResources);
  std::vector<AssetEntry> virtual_entries;
  if (index->is_virtual) virtual_entries.reserve(index->objects.size());
  std::vector<DownloadItem> queue;
  for (const auto& [name, object] : index->objects) {
    if (!is_valid_asset_hash(object.hash)) {
      log::warn(kLogTarget, "Skipping asset with invalid hash: {} ({})", name, object.hash);
      continue;
    }
    const std::string prefix = object.hash.substr(0, 2);
    const fs::path path = objects / prefix / object.hash;
    if (index->is_virtual) virtual_entries.push_back({name, object.hash});
    if (detail::path_exists(path) && matches_on_pool(path, object.hash)) continue;
    queue.push_back({.url = resources + prefix + "/" + object.hash,
                     .dest = path,
                     .name = fmt::format("Asset {}", object.hash),
                     .sha1 = object.hash});
  }
  if (!queue.empty()) {
    const std::size_t total = queue.size();
    auto outcome = run_batch(std::move(queue), kAssetDownloadLimit, downloader, cancel);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (outcome->first > 0) {
      log::warn(kLogTarget, "{}/{} asset downloads failed (non-critical, game may still work)",
                outcome->first, total);
    }
  }
  if (index->is_virtual && !virtual_entries.empty()) {
    auto built =
        materialize_virtual_assets(std::move(virtual_entries), objects, assets / "virtual" / asset_index.id);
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
  queue.push_back({.url = artifact.url, .dest = dest, .name = std::string(name), .sha1 = artifact.sha1});
}

Status install_version_files(std::string_view version_id, bool server,
                             const download::DownloadManager& downloader,
                             const std::optional<rt::CancellationToken>& cancel, const platform::GameOs& os) {
  log::info(kLogTarget, "Installing Minecraft version: {}", version_id);
  if (auto ok = check_cancel(cancel); !ok) return ok;
  if (auto named = check_plain_name("version id", version_id); !named) return named;
  if (auto made = create_dirs(base::version_dir(version_id)); !made) return made;

  const fs::path record_path = base::version_json_path(version_id);
  if (auto record = ensure_version_record(version_id, record_path, downloader); !record) return record;
  auto version = read_version_file(record_path);
  if (!version) return std::unexpected(std::move(version.error()));

  if (auto jar = ensure_game_jar(*version, version_id, server, downloader); !jar) return jar;
  if (auto ok = check_cancel(cancel); !ok) return ok;
  if (auto libraries = install_libraries(*version, downloader, cancel, os); !libraries) return libraries;
  if (server) return {};
  if (auto ok = check_cancel(cancel); !ok) return ok;
  return install_assets(*version, downloader, cancel);
}

}  // namespace corvane::game
