// SPDX-License-Identifier: MIT
#include "corvane/game/forge_install.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/mirrors.hpp"
#include "corvane/game/forge_profile.hpp"
#include "corvane/game/installer_run.hpp"
#include "corvane/game/loader_libraries.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/maven.hpp"
#include "corvane/game/neoforge_install.hpp"
#include "corvane/game/version.hpp"
#include "corvane/settings/store.hpp"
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

constexpr std::string_view kInstallerFileName = "forge-installer.jar";

Status write_forge_profile(const fs::path& dir, std::string_view game_version, std::string_view forge_version,
                           const std::optional<std::string>& version_id, bool legacy) {
  // The value tree keeps the keys in ascending order.
  nlohmann::json profile = {{"forge_version", forge_version},
                            {"forge_version_id", version_id ? nlohmann::json(*version_id) : nlohmann::json()},
                            {"full_version", fmt::format("{}-{}", game_version, forge_version)},
                            {"minecraft_version", game_version}};
  if (legacy) profile["legacy"] = true;
  return base::write_file_atomic(dir / "forge-profile.json", profile.dump(2));
}

InstallerRunRequest forge_request(std::string_view address, std::string_view game_version, bool is_server,
                                  const fs::path& dir) {
  InstallerRunRequest request;
  request.installer_url = std::string(address);
  request.label = "Forge";
  request.installer_file_name = std::string(kInstallerFileName);
  request.game_version = std::string(game_version);
  request.predownload_libraries = true;
  if (is_server) {
    request.args = {"--installServer"};
  } else {
    request.args = {"--installClient", base::path_to_string_lossy(dir)};
    request.write_launcher_profiles = true;
    request.prepare_vanilla = true;
    request.installer_downloaded = true;
  }
  return request;
}

// What a server install produced: the run scripts of modern Forge, or the
// forge jar of older builds.
Result<fs::path> server_launch_path(const fs::path& dir) {
  if (exists_quietly(dir / "run.sh") || exists_quietly(dir / "run.bat")) {
    log::info(kLoaderLogTarget, "Modern Forge detected (run script present)");
    return dir / "libraries";
  }
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, dir.string()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.starts_with("forge-") && name.ends_with(".jar") && name.find("installer") == std::string::npos) {
      return it->path();
    }
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, dir.string()));
  return std::unexpected(
      LauncherError::archive("Forge server jar not found. For Forge 1.17+ check for run.sh/run.bat"));
}

// The library entries of the version record an old profile describes.
std::vector<Library> legacy_libraries(const LegacyForgeInstallProfile& profile) {
  const std::string game_libraries = settings::endpoint_address(base::endpoints::kGameLibraries);
  const std::string forge_maven = settings::endpoint_address(base::endpoints::kForgeMaven);
  const std::string retired_host =
      download::host_of_url(settings::endpoint_address(base::endpoints::kForgeFiles));
  std::vector<Library> libraries;
  for (const LegacyForgeLibrary& library : profile.version_info.libraries) {
    if (library.clientreq == false) continue;
    auto path = maven_coordinate_to_path(library.name);
    if (!path) {
      log::warn(kLoaderLogTarget, "Skipping legacy Forge library with invalid Maven name: {}", library.name);
      continue;
    }
    std::string address;
    if (library.name != profile.install.path) {
      std::string base = library.url.value_or(game_libraries);
      if (!retired_host.empty() && base.find(retired_host) != std::string::npos) base = forge_maven;
      if (!base.ends_with('/')) base += '/';
      address = base + *path;
    }
    Library entry;
    entry.name = library.name;
    entry.downloads.artifact = Artifact{*path, std::move(address), std::string(), 0};
    libraries.push_back(std::move(entry));
  }
  return libraries;
}

}  // namespace

Result<std::optional<std::string>> read_legacy_install_profile(const fs::path& jar) {
  return base::rt::run_blocking([&] { return read_install_profile_text(jar); });
}

Result<fs::path> install_legacy_forge(std::string_view instance_id, std::string_view game_version,
                                      std::string_view forge_version, std::string_view profile_text,
                                      const fs::path& installer_jar, const LoaderInstaller& installer,
                                      const CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  auto profile = LegacyForgeInstallProfile::from_json_slice(
      std::span(reinterpret_cast<const std::uint8_t*>(profile_text.data()), profile_text.size()));
  if (!profile) return std::unexpected(LauncherError::json(std::move(profile.error())));
  auto folder = base::instance_dir(instance_id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path& dir = *folder;
  const fs::path libraries = dir / "libraries";
  if (auto made = create_folder(libraries); !made) return std::unexpected(std::move(made.error()));

  auto universal_path = maven_coordinate_to_path(profile->install.path);
  if (!universal_path) {
    return std::unexpected(LauncherError::archive(
        fmt::format("Invalid Maven coordinate for Forge universal jar: {}", profile->install.path)));
  }
  const fs::path universal = libraries / *universal_path;
  if (auto copied = base::rt::run_blocking(
          [&] { return extract_installer_entry(installer_jar, profile->install.file_path, universal); });
      !copied) {
    return std::unexpected(std::move(copied.error()));
  }

  VersionJson record;
  record.id = fmt::format("{}-forge-{}", game_version, forge_version);
  record.type = profile->version_info.type;
  record.inherits_from = profile->version_info.inherits_from.value_or(std::string(game_version));
  record.libraries = legacy_libraries(*profile);
  record.main_class = profile->version_info.main_class;
  record.minecraft_arguments = profile->version_info.minecraft_arguments;
  // The id names a folder and a file, so it must stay one path component.
  if (auto named = base::validate_path_id("Forge version id", record.id); !named) {
    return std::unexpected(std::move(named.error()));
  }
  const fs::path version_folder = dir / "versions" / record.id;
  if (auto made = create_folder(version_folder); !made) return std::unexpected(std::move(made.error()));
  const fs::path version_json = version_folder / fmt::format("{}.json", record.id);
  if (auto written = base::write_file_atomic(version_json, record.serialize_pretty()); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (auto fetched =
          download_version_libraries(version_json, libraries, instance_id, "Forge", installer, cancel);
      !fetched) {
    return std::unexpected(std::move(fetched.error()));
  }
  if (auto written = write_forge_profile(dir, game_version, forge_version, record.id, true); !written) {
    return std::unexpected(std::move(written.error()));
  }
  log::info(kLoaderLogTarget, "Legacy Forge installed: {}", record.id);
  return universal;
}

std::string forge_installer_url(std::string_view full_version) {
  return fmt::format("{}/net/minecraftforge/forge/{}/forge-{}-installer.jar",
                     settings::endpoint_address(base::endpoints::kForgeMaven), full_version, full_version);
}

Result<fs::path> install_forge(std::string_view instance_id, std::string_view game_version,
                               const std::optional<std::string>& forge_version, bool is_server,
                               const LoaderInstaller& installer, const CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  auto resolved = resolve_loader_version(forge_version, game_version, &latest_forge_version);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const std::string version = std::move(*resolved);
  auto folder = base::instance_dir(instance_id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path& dir = *folder;
  const std::string full_version = fmt::format("{}-{}", game_version, version);
  const std::string address = forge_installer_url(full_version);
  const InstallerRunRequest request = forge_request(address, game_version, is_server, dir);

  if (is_server) {
    if (auto ran = run_loader_installer(instance_id, request, installer, cancel); !ran) {
      return std::unexpected(std::move(ran.error()));
    }
    return server_launch_path(dir);
  }

  const fs::path jar = dir / kInstallerFileName;
  const auto sha1 = fetch_official_sha1(address, "Forge");
  if (auto fetched = installer.download_manager.download_file(address, jar, "Forge Installer", sha1);
      !fetched) {
    return std::unexpected(std::move(fetched.error()));
  }
  if (auto valid = validate_installer_jar(jar, "Forge"); !valid)
    return std::unexpected(std::move(valid.error()));
  auto legacy = read_legacy_install_profile(jar);
  if (!legacy) return std::unexpected(std::move(legacy.error()));
  if (*legacy) {
    auto installed =
        install_legacy_forge(instance_id, game_version, version, **legacy, jar, installer, cancel);
    if (installed) remove_quietly(jar);
    return installed;
  }

  if (auto ran = run_loader_installer(instance_id, request, installer, cancel); !ran) {
    return std::unexpected(std::move(ran.error()));
  }
  auto found = find_installed_version_folder(dir / "versions", "forge", game_version);
  if (!found) return std::unexpected(std::move(found.error()));
  if (auto written = write_forge_profile(dir, game_version, version, *found, false); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (!*found) return dir / "versions" / full_version / fmt::format("{}.jar", full_version);
  const std::string& id = **found;
  if (auto fetched = download_version_libraries(dir / "versions" / id / fmt::format("{}.json", id),
                                                dir / "libraries", instance_id, "Forge", installer, cancel);
      !fetched) {
    return std::unexpected(std::move(fetched.error()));
  }
  log::info(kLoaderLogTarget, "Forge installed version: {}", id);
  return dir / "versions" / id / fmt::format("{}.jar", id);
}

}  // namespace corvane::game
