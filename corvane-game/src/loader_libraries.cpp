// SPDX-License-Identifier: MIT
#include "corvane/game/loader_libraries.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/mirrors.hpp"
#include "corvane/game/version.hpp"
#include "loader_files.hpp"

namespace corvane::game {
namespace {

using loader_files::create_folder;
using loader_files::exists_quietly;
using loader_files::remove_quietly;

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;
using base::rt::CancellationToken;

// Runs `job(i)` for every i below `count`, at most `limit` at a time; this
// thread takes part, and a new index starts as soon as one finishes.
template <class F>
void run_bounded(std::size_t count, std::size_t limit, F&& job) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
  };
  std::vector<std::future<void>> helpers;
  for (std::size_t k = 1; k < std::min(limit, count); ++k) helpers.push_back(base::rt::spawn(drain));
  drain();
  for (auto& helper : helpers) helper.wait();
}

// What one pass shares with every library task it runs.
struct LibraryPassContext {
  const LoaderInstaller& installer;
  std::string instance_id;
  std::string loader_name;
  std::atomic<std::uint64_t> done{0};
  std::uint64_t total = 0;
  const CancellationToken* cancel = nullptr;

  // Counts one finished library and reports every `step`th and the last.
  void count_and_report(std::uint64_t step, LibraryForm form) {
    const std::uint64_t now = done.fetch_add(1) + 1;
    if (now % step != 0 && now != total) return;
    switch (form) {
      case LibraryForm::Profile:
        installer.report(instance_id, fmt::format("Библиотеки {} ({}/{})...", loader_name, now, total));
        break;
      case LibraryForm::VersionRecord:
        installer.report(instance_id,
                         fmt::format("Загрузка библиотек {} ({}/{})...", loader_name, now, total));
        break;
      case LibraryForm::Installer:
        installer.report(instance_id, fmt::format("Библиотеки: {}/{}", now, total));
        break;
    }
  }
};

// One candidate address under the time limit. An address that can't name
// anything is not tried at all.
Status attempt_download(const download::DownloadManager& manager, const std::string& url,
                        const fs::path& dest, std::string_view name, const std::optional<std::string>& sha1,
                        std::string_view timeout_label) {
  if (url.empty()) return std::unexpected(LauncherError::download_failed("Empty library address"));
  const CancellationToken attempt =
      manager.cancel_token() ? manager.cancel_token()->child() : CancellationToken();
  auto expired = std::make_shared<std::atomic<bool>>(false);
  const CancellationToken timer;
  base::rt::run_after(
      kLibraryAttemptTimeout,
      [attempt, expired] {
        expired->store(true);
        attempt.cancel();
      },
      timer);
  Status fetched = manager.download_file_with_cancel(url, dest, name, sha1, manager.operation_id(), attempt);
  timer.cancel();
  if (!fetched && expired->load()) {
    return std::unexpected(
        LauncherError::download_failed(fmt::format("Timeout downloading {}", timeout_label)));
  }
  return fetched;
}

std::string artifact_display_name(std::string_view name) {
  const std::size_t first = name.find(':');
  if (first == std::string_view::npos) return std::string(name);
  const std::size_t second = name.find(':', first + 1);
  return std::string(
      name.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
}

std::string file_display_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> non_empty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// A library of a Fabric or Quilt profile.
Status download_profile_library(const LoaderLibrary& job, const fs::path& libraries_folder,
                                const MavenRepositories& repos, LibraryPassContext& ctx) {
  const fs::path dest = libraries_folder / job.path;
  std::error_code ec;
  if (dest.has_parent_path()) fs::create_directories(dest.parent_path(), ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, dest.parent_path().string()));
  std::optional<LauncherError> last;
  const std::string display = artifact_display_name(job.name);
  for (const std::string& url : library_candidate_urls(repos, job.url, job.path, LibraryForm::Profile)) {
    Status fetched =
        attempt_download(ctx.installer.download_manager, url, dest, display, std::nullopt, job.path);
    if (fetched) {
      ctx.count_and_report(5, LibraryForm::Profile);
      return {};
    }
    last = std::move(fetched.error());
  }
  log::warn(kLoaderLogTarget, "Failed to download {} library: {}", ctx.loader_name, job.name);
  return std::unexpected(
      last.value_or(LauncherError::download_failed(fmt::format("All mirrors failed for {}", job.name))));
}

// One artifact of a version record.
Status download_version_library(const Artifact& job, const fs::path& libraries_folder,
                                const MavenRepositories& repos, LibraryPassContext& ctx) {
  if (ctx.cancel->is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  const fs::path dest = libraries_folder / job.path;
  std::optional<LauncherError> last;
  const std::string display = file_display_name(job.path);
  for (const std::string& url :
       library_candidate_urls(repos, job.url, job.path, LibraryForm::VersionRecord)) {
    if (ctx.cancel->is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
    Status fetched =
        attempt_download(ctx.installer.download_manager, url, dest, display, non_empty(job.sha1), job.path);
    if (fetched) {
      ctx.count_and_report(5, LibraryForm::VersionRecord);
      return {};
    }
    last = std::move(fetched.error());
  }
  ctx.count_and_report(5, LibraryForm::VersionRecord);
  log::warn(kLoaderLogTarget, "Failed to download {} library: {}", ctx.loader_name, job.path);
  return std::unexpected(
      last.value_or(LauncherError::download_failed(fmt::format("All mirrors failed for {}", job.path))));
}

struct PredownloadItem {
  std::string name;
  std::string path;
  std::string url;
  fs::path dest;
  std::optional<std::string> sha1;
};

// One library ahead of an installer run; false when it could not be had.
bool predownload_library(const PredownloadItem& item, const MavenRepositories& repos,
                         LibraryPassContext& ctx) {
  std::error_code ec;
  if (item.dest.has_parent_path()) fs::create_directories(item.dest.parent_path(), ec);
  if (ec) {
    log::debug(kLoaderLogTarget, "Failed to create dir for {}: {}", item.name, ec.message());
    ctx.count_and_report(10, LibraryForm::Installer);
    return false;
  }
  const std::string display = artifact_display_name(item.name);
  for (const std::string& url : library_candidate_urls(repos, item.url, item.path, LibraryForm::Installer)) {
    if (attempt_download(ctx.installer.download_manager, url, item.dest, display, item.sha1, item.path)) {
      ctx.count_and_report(10, LibraryForm::Installer);
      return true;
    }
  }
  remove_quietly(item.dest);
  fs::path partial = item.dest;
  partial.replace_extension("jar.part");
  remove_quietly(partial);
  ctx.count_and_report(10, LibraryForm::Installer);
  log::debug(kLoaderLogTarget, "Could not pre-download library: {} (installer will download it)", item.name);
  return false;
}

// A present file counts as good without an expected digest, or when its
// SHA-1 equals the expected text exactly.
bool present_file_matches(const fs::path& path, const std::optional<std::string>& sha1) {
  if (!sha1) return true;
  auto digest = base::rt::run_blocking([&] { return base::sha1_file_hex(path); });
  return digest && *digest == *sha1;
}

}  // namespace

std::vector<std::string> library_candidate_urls(const MavenRepositories& repos, std::string_view url,
                                                std::string_view path, LibraryForm form) {
  std::vector<std::string> list;
  const auto add = [&list](std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
  };
  if (!url.empty() || form == LibraryForm::VersionRecord) {
    if (auto mirrored = mirror_url_for(repos, url)) add(std::move(*mirrored));
    add(std::string(url));
  }
  for (const std::string* base : {&repos.mirror, &repos.fabric, &repos.quilt, &repos.forge, &repos.neoforge,
                                  &repos.central, &repos.game_libraries}) {
    if (base->empty() || !repository_serves_path(repos, *base, path)) continue;
    add(fmt::format("{}/{}", *base, path));
  }
  download::sort_urls_by_host_score(list);
  return list;
}

Status download_version_libraries(const fs::path& version_json_file, const fs::path& libraries_folder,
                                  std::string_view instance_id, std::string_view label,
                                  const LoaderInstaller& installer, const CancellationToken& cancel) {
  if (!exists_quietly(version_json_file)) {
    log::warn(kLoaderLogTarget, "{} version JSON not found at: {}", label,
              base::path_to_string_lossy(version_json_file));
    return {};
  }
  log::info(kLoaderLogTarget, "Loading {} version JSON from: {}", label,
            base::path_to_string_lossy(version_json_file));
  auto record = base::rt::run_blocking([&]() -> Result<VersionJson> {
    std::ifstream in(version_json_file, std::ios::binary);
    if (!in) return std::unexpected(LauncherError::from_errno(errno, version_json_file.string()));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::unexpected(LauncherError::from_errno(EIO, version_json_file.string()));
    auto parsed = VersionJson::from_json_slice(std::string_view(text));
    if (!parsed) return std::unexpected(LauncherError::json(std::move(parsed.error())));
    return std::move(*parsed);
  });
  if (!record) return std::unexpected(std::move(record.error()));
  record->retain_safe_libraries();
  if (auto made = create_folder(libraries_folder); !made) return made;

  std::vector<Artifact> missing;
  for (const Library& library : record->libraries) {
    if (!library.downloads.artifact) continue;
    const Artifact& artifact = *library.downloads.artifact;
    const fs::path target = libraries_folder / artifact.path;
    if (exists_quietly(target)) {
      if (present_file_matches(target, non_empty(artifact.sha1))) continue;
      log::info(kLoaderLogTarget, "SHA1 mismatch for {}, re-downloading", artifact.path);
      remove_quietly(target);
    }
    if (auto made = create_folder(target.parent_path()); !made) return made;
    missing.push_back(artifact);
  }
  if (missing.empty()) {
    log::info(kLoaderLogTarget, "{} libraries: all already exist", label);
    return {};
  }
  log::info(kLoaderLogTarget, "Downloading {} {} libraries...", missing.size(), label);
  installer.report(std::string(instance_id),
                   fmt::format("Загрузка библиотек {} (0/{})...", label, missing.size()));

  const MavenRepositories repos = MavenRepositories::from_settings();
  LibraryPassContext ctx{installer, std::string(instance_id), std::string(label)};
  ctx.total = missing.size();
  ctx.cancel = &cancel;
  std::mutex mutex;
  std::vector<LauncherError> failures;
  run_bounded(missing.size(), kLibraryPassParallelism, [&](std::size_t i) {
    Status fetched = download_version_library(missing[i], libraries_folder, repos, ctx);
    if (fetched) return;
    std::lock_guard lock(mutex);
    failures.push_back(std::move(fetched.error()));
  });
  for (const LauncherError& failure : failures) {
    log::warn(kLoaderLogTarget, "Failed to download {} library: {}", label, failure.display());
  }
  log::info(kLoaderLogTarget, "{} libraries: downloaded {}, failed {}", label,
            missing.size() - failures.size(), failures.size());
  return {};
}

void download_loader_libraries(const std::vector<LoaderLibrary>& libraries, const fs::path& libraries_folder,
                               std::string_view instance_id, std::string_view label,
                               const LoaderInstaller& installer) {
  std::vector<const LoaderLibrary*> missing;
  for (const LoaderLibrary& library : libraries) {
    if (!exists_quietly(libraries_folder / library.path)) missing.push_back(&library);
  }
  if (missing.empty()) {
    log::info(kLoaderLogTarget, "{} libraries: all {} already exist", label, libraries.size());
    return;
  }
  log::info(kLoaderLogTarget, "Downloading {} {} libraries ({} already exist)...", missing.size(), label,
            libraries.size() - missing.size());
  installer.report(std::string(instance_id), fmt::format("Библиотеки {} (0/{})...", label, missing.size()));

  const MavenRepositories repos = MavenRepositories::from_settings();
  LibraryPassContext ctx{installer, std::string(instance_id), std::string(label)};
  ctx.total = missing.size();
  std::atomic<std::size_t> failed{0};
  run_bounded(missing.size(), kLibraryPassParallelism, [&](std::size_t i) {
    if (!download_profile_library(*missing[i], libraries_folder, repos, ctx)) failed.fetch_add(1);
  });
  if (failed.load() > 0) {
    log::warn(kLoaderLogTarget, "{} libraries: {} downloaded, {} failed", label,
              missing.size() - failed.load(), failed.load());
  }
}

std::uint64_t predownload_installer_libraries(const fs::path& instance_libraries,
                                              std::string_view instance_id,
                                              const std::vector<ForgeInstallLibrary>& libraries,
                                              const LoaderInstaller& installer) {
  log::info(kLoaderLogTarget, "Pre-downloading {} Forge libraries using fast mirrors (parallel: {})...",
            libraries.size(), PREDOWNLOAD_PARALLELISM);
  installer.report(std::string(instance_id),
                   fmt::format("Предзагрузка библиотек (0/{})...", libraries.size()));

  std::vector<PredownloadItem> queue;
  std::uint32_t skipped = 0;
  for (const ForgeInstallLibrary& library : libraries) {
    const ForgeLibraryArtifact* artifact =
        library.downloads && library.downloads->artifact ? &*library.downloads->artifact : nullptr;
    std::optional<std::string> path;
    if (artifact != nullptr && !artifact->path.empty()) {
      if (base::is_safe_relative_path(artifact->path)) path = artifact->path;
    } else {
      path = maven_coordinate_to_path(library.name);
    }
    if (!path) {
      log::debug(kLoaderLogTarget, "Cannot compute path for library: {}", library.name);
      continue;
    }
    PredownloadItem item{library.name, *path, artifact != nullptr ? artifact->url : std::string(),
                         instance_libraries / *path, artifact != nullptr ? artifact->sha1 : std::nullopt};
    if (exists_quietly(item.dest)) {
      if (present_file_matches(item.dest, item.sha1)) {
        ++skipped;
        continue;
      }
      log::info(kLoaderLogTarget, "SHA1 mismatch for existing library {}, re-downloading", library.name);
      remove_quietly(item.dest);
    }
    queue.push_back(std::move(item));
  }
  log::info(kLoaderLogTarget, "Found {} libraries to download, {} already exist", queue.size(), skipped);
  if (queue.empty()) return 0;

  const MavenRepositories repos = MavenRepositories::from_settings();
  LibraryPassContext ctx{installer, std::string(instance_id), std::string()};
  ctx.total = queue.size();
  std::atomic<std::uint64_t> count{0};
  run_bounded(queue.size(), PREDOWNLOAD_PARALLELISM, [&](std::size_t i) {
    if (predownload_library(queue[i], repos, ctx)) count.fetch_add(1);
  });
  log::info(kLoaderLogTarget,
            "Pre-downloaded {} libraries, skipped {} (already exist), {} failed (installer will handle)",
            count.load(), skipped, queue.size() - count.load());
  return count.load();
}

}  // namespace corvane::game
