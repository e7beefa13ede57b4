// SPDX-License-Identifier: MIT
#include "corvane/game/neoforge_install.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/installer_run.hpp"
#include "corvane/game/loader_libraries.hpp"
#include "corvane/game/loader_version_texts.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;

LauncherError listing_error(const std::error_code& ec, const fs::path& folder) {
  return LauncherError::from_error_code(ec, folder.string());
}

}  // namespace

Result<std::optional<std::string>> find_installed_version_folder(const fs::path& versions,
                                                                 std::string_view marker,
                                                                 std::string_view version) {
  std::error_code ec;
  if (!fs::exists(versions, ec) || ec) return std::optional<std::string>();
  fs::directory_iterator it(versions, ec);
  if (ec) return std::unexpected(listing_error(ec, versions));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (!fs::is_directory(status)) continue;
    std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.find(marker) != std::string::npos && base::contains_version_token(name, version)) {
      return std::optional<std::string>(std::move(name));
    }
  }
  if (ec) return std::unexpected(listing_error(ec, versions));
  return std::optional<std::string>();
}

Result<fs::path> choose_neoforge_client_jar(const fs::path& dir, std::string_view neoforge_version) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(listing_error(ec, dir));
  std::vector<fs::path> jars;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.ends_with(".jar") && name.find("installer") == std::string::npos) jars.push_back(it->path());
  }
  if (ec) return std::unexpected(listing_error(ec, dir));
  fs::path chosen;
  if (jars.empty()) {
    log::warn(kLoaderLogTarget, "No NeoForge client jar found, this is expected for some versions");
    chosen = dir / fmt::format("neoforge-{}.jar", neoforge_version);
  } else {
    chosen = jars.front();
    for (const fs::path& jar : jars) {
      if (base::to_lower_unicode(base::path_to_string_lossy(jar.filename())).find("neoforge") !=
          std::string::npos) {
        chosen = jar;
        break;
      }
    }
  }
  log::info(kLoaderLogTarget, "Using NeoForge client jar: {}", base::path_to_string_lossy(chosen));
  return chosen;
}

std::string neoforge_installer_url(std::string_view version) {
  return fmt::format("{}/releases/net/neoforged/neoforge/{}/neoforge-{}-installer.jar",
                     settings::endpoint_address(base::endpoints::kNeoForgeMaven), version, version);
}

Result<fs::path> install_neoforge(std::string_view instance_id, std::string_view game_version,
                                  const std::optional<std::string>& neoforge_version, bool is_server,
                                  const LoaderInstaller& installer,
                                  const base::rt::CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  auto resolved = resolve_loader_version(neoforge_version, game_version, &latest_neoforge_version);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const std::string version = std::move(*resolved);
  if (auto fits = validate_neoforge_compatibility(version, game_version); !fits) {
    return std::unexpected(std::move(fits.error()));
  }
  auto folder = base::instance_dir(instance_id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path& dir = *folder;

  InstallerRunRequest request;
  request.installer_url = neoforge_installer_url(version);
  request.args = is_server ? std::vector<std::string>{"--installServer"}
                           : std::vector<std::string>{"--installClient", base::path_to_string_lossy(dir)};
  request.label = "NeoForge";
  request.installer_file_name = "neoforge-installer.jar";
  request.game_version = std::string(game_version);
  request.write_launcher_profiles = !is_server;
  request.predownload_libraries = true;
  if (auto ran = run_loader_installer(instance_id, request, installer, cancel); !ran) {
    return std::unexpected(std::move(ran.error()));
  }
  if (is_server) return dir / "neoforge-server.jar";

  auto found = find_installed_version_folder(dir / "versions", "neoforge", version);
  if (!found) return std::unexpected(std::move(found.error()));
  log::info(kLoaderLogTarget, "Found NeoForge version: {}",
            *found ? fmt::format("Some(\"{}\")", **found) : std::string("None"));
  if (*found) {
    // The value tree orders the keys: id, minecraftVersion, type.
    const nlohmann::json profile = {
        {"id", **found}, {"minecraftVersion", game_version}, {"type", "neoforge"}};
    if (auto written = base::write_file_atomic(dir / "neoforge-profile.json", profile.dump(2)); !written) {
      return std::unexpected(std::move(written.error()));
    }
    if (auto fetched =
            download_version_libraries(dir / "versions" / **found / fmt::format("{}.json", **found),
                                       dir / "libraries", instance_id, "NeoForge", installer, cancel);
        !fetched) {
      return std::unexpected(std::move(fetched.error()));
    }
  }
  return choose_neoforge_client_jar(dir, version);
}

}  // namespace corvane::game
