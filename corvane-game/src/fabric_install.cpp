// SPDX-License-Identifier: MIT
#include "corvane/game/fabric_install.hpp"

#include <fmt/format.h>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/maven.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::base::net {
template <>
struct JsonBody<game::FabricProfile> {
  static std::expected<game::FabricProfile, std::string> decode(std::string_view text) {
    return codec::from_json<game::FabricProfile>(text);
  }
};
}  // namespace corvane::base::net

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;

// What tells the two profile loaders apart.
struct ProfileLoader {
  std::string_view metadata_endpoint;
  std::string_view label;
  Result<std::string> (*latest)(std::string_view game_version);
  std::string_view launch_jar;
  std::string_view profile_file;
};

constexpr ProfileLoader kFabric{base::endpoints::kFabricMeta, "Fabric", &latest_fabric_version,
                                "fabric-server-launch.jar", "fabric-profile.json"};
constexpr ProfileLoader kQuilt{base::endpoints::kQuiltMeta, "Quilt", &latest_quilt_version,
                               "quilt-server-launch.jar", "quilt-profile.json"};

Result<fs::path> install_profile_loader(const ProfileLoader& loader, std::string_view instance_id,
                                        std::string_view game_version,
                                        const std::optional<std::string>& loader_version,
                                        const LoaderInstaller& installer) {
  auto resolved = resolve_loader_version(loader_version, game_version, loader.latest);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const std::string version = std::move(*resolved);
  const std::string address =
      fmt::format("{}/versions/loader/{}/{}/profile/json",
                  settings::endpoint_address(loader.metadata_endpoint), game_version, version);
  auto profile = base::net::get_json_with_retry<FabricProfile>(address);
  if (!profile) return std::unexpected(std::move(profile.error()));

  download_loader_libraries(profile_libraries(*profile), base::libraries_dir(), instance_id, loader.label,
                            installer);
  auto dir = base::instance_dir(instance_id);
  if (!dir) return std::unexpected(std::move(dir.error()));
  if (auto written =
          base::write_file_atomic(*dir / loader.profile_file, base::codec::to_json_pretty(*profile));
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  return *dir / loader.launch_jar;
}

}  // namespace

std::vector<LoaderLibrary> profile_libraries(const FabricProfile& profile) {
  std::vector<LoaderLibrary> libraries;
  for (const FabricLibrary& library : profile.libraries) {
    auto path = maven_coordinate_to_path(library.name);
    if (!path) continue;
    std::string_view base = library.url;
    while (base.ends_with('/')) base.remove_suffix(1);
    libraries.push_back({library.name, fmt::format("{}/{}", base, *path), std::move(*path)});
  }
  return libraries;
}

Result<fs::path> install_fabric(std::string_view instance_id, std::string_view game_version,
                                const std::optional<std::string>& loader_version,
                                const LoaderInstaller& installer) {
  return install_profile_loader(kFabric, instance_id, game_version, loader_version, installer);
}

Result<fs::path> install_quilt(std::string_view instance_id, std::string_view game_version,
                               const std::optional<std::string>& loader_version,
                               const LoaderInstaller& installer) {
  return install_profile_loader(kQuilt, instance_id, game_version, loader_version, installer);
}

}  // namespace corvane::game
