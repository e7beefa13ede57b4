// SPDX-License-Identifier: MIT
#include "corvane/game/java_download.hpp"

#include <fmt/format.h>

#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/java_adoptium.hpp"
#include "corvane/game/java_detect.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/game/java_store.hpp"
#include "java_os.hpp"

namespace corvane::game {
namespace fs = std::filesystem;
using base::LauncherError;

namespace {

constexpr std::string_view kLogTarget = "corvane_game::java";
constexpr std::string_view kImageType = "jdk";
constexpr std::string_view kVendor = "Adoptium";

bool exists_no_throw(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The first binary, release by release, built for this machine as a JDK whose
// package carries a checksum and a plain file name.
const AdoptiumBinary* choose_binary(const std::vector<AdoptiumRelease>& releases, std::string_view os,
                                    std::string_view arch) {
  for (const AdoptiumRelease& release : releases) {
    for (const AdoptiumBinary* binary : release.binary.items()) {
      const AdoptiumPackage& package = binary->package;
      if (binary->os == os && binary->architecture == arch && binary->image_type == kImageType &&
          package.checksum && !package.checksum->empty() && base::is_plain_file_name(package.name)) {
        return binary;
      }
    }
  }
  return nullptr;
}

}  // namespace

std::string adoptium_release_url(std::string_view api_base, std::uint32_t major) {
  return fmt::format("{}/assets/latest/{}/hotspot?architecture={}&os={}&image_type=jdk", api_base, major,
                     adoptium_arch(), adoptium_os());
}

Result<std::optional<fs::path>> find_installed_java(std::uint32_t major) {
  if (auto active = get_active_java(major); active && exists_no_throw(*active)) {
    return std::optional<fs::path>(fs::path(*active));
  }
  auto paths =
      base::rt::run_blocking([major] { return find_java_paths_for_major(fmt::format("{}", major)); });
  if (!paths) return std::unexpected(std::move(paths.error()));
  for (const std::string& path : *paths) {
    if (exists_no_throw(path)) return std::optional<fs::path>(fs::path(path));
  }
  return std::optional<fs::path>();
}

Result<fs::path> download_java_runtime(std::uint32_t major, const download::DownloadManager& downloads,
                                       const base::rt::CancellationToken& cancel,
                                       const std::optional<std::string>& operation_id,
                                       const AdoptiumSource& source) {
  const std::string os = adoptium_os();
  const std::string arch = adoptium_arch();
  const std::string url = adoptium_release_url(source.api_base, major);
  base::log::info(kLogTarget, "Fetching Java releases from Adoptium API: {}", url);
  auto releases = base::net::get_json_with_policy<std::vector<AdoptiumRelease>>(url, source.policy);
  if (!releases) {
    const std::string error = releases.error().display();
    base::log::error(kLogTarget, "Failed to fetch Java {} releases from Adoptium API: {}", major, error);
    return std::unexpected(LauncherError::java_not_found(
        fmt::format("Failed to download Java {} — check your internet connection and try again. Error: {}",
                    major, error)));
  }
  if (releases->empty()) {
    return std::unexpected(
        LauncherError::java_not_found(fmt::format("No Java {} releases found for {}/{}", major, os, arch)));
  }
  const AdoptiumBinary* binary = choose_binary(*releases, os, arch);
  if (binary == nullptr) {
    return std::unexpected(LauncherError::java_not_found(
        fmt::format("No compatible Java {} binary found for {}/{}", major, os, arch)));
  }
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());

  const fs::path target = base::java_dir() / fmt::format("java-{}", major);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, target.string()));
  const AdoptiumPackage& package = binary->package;
  const fs::path archive = target / package.name;

  base::log::info(kLogTarget, "Downloading Java {} from mirrors (TUNA priority, Adoptium fallback)", major);
  auto downloaded =
      downloads.download_java_runtime(package.link, archive, fmt::format("Java {}", major), package.checksum,
                                      major, arch, os, package.name, operation_id, cancel);
  if (!downloaded) return std::unexpected(std::move(downloaded.error()));
  if (cancel.is_cancelled()) {
    fs::remove(archive, ec);
    return std::unexpected(LauncherError::operation_cancelled());
  }

  auto unpacked = base::rt::run_blocking([&] { return unpack_java_archive(archive, target); });
  if (!unpacked) {
    base::log::error(kLogTarget, "Java extraction failed, cleaning up: {}", unpacked.error().display());
    fs::remove(archive, ec);
    fs::remove_all(target, ec);
    return std::unexpected(std::move(unpacked.error()));
  }
  fs::remove(archive, ec);

  auto java = base::rt::run_blocking([&] { return find_java_in_extracted(target); });
  if (!java) {
    if (java.error().kind == base::ErrorKind::Join) {
      return std::unexpected(LauncherError::io_error(base::IoErrorKind::Other, java.error().text));
    }
    return std::unexpected(std::move(java.error()));
  }
  const JavaInstallationRecord record{fmt::format("{}", major), base::path_to_string_lossy(*java),
                                      std::string(kVendor), arch, true};
  if (auto registered = base::rt::run_blocking([&] { return upsert_java_installation(record); });
      !registered) {
    return std::unexpected(std::move(registered.error()));
  }
  return *java;
}

Result<fs::path> ensure_java_for_version(std::string_view version_id,
                                         const download::DownloadManager& downloads,
                                         const base::rt::CancellationToken& cancel,
                                         const std::optional<std::string>& operation_id,
                                         const AdoptiumSource& source) {
  const std::uint32_t major = required_java_major_async(version_id);
  auto installed = find_installed_java(major);
  if (!installed) return std::unexpected(std::move(installed.error()));
  if (*installed) return **installed;
  return download_java_runtime(major, downloads, cancel, operation_id, source);
}

}  // namespace corvane::game
