// SPDX-License-Identifier: MIT
#include "corvane/game/loader_install.hpp"

#include "corvane/base/ids.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/game/fabric_install.hpp"
#include "corvane/game/forge_install.hpp"
#include "corvane/game/neoforge_install.hpp"

namespace corvane::game {

base::Result<std::string> resolve_loader_version(const std::optional<std::string>& given,
                                                 std::string_view game_version,
                                                 base::Result<std::string> (*latest)(std::string_view)) {
  // Both name folders and files of the installation; the latest version
  // comes from the network, so it is checked like a given one.
  if (auto named = base::validate_version_id(game_version); !named) return std::unexpected(named.error());
  auto version = given && !given->empty() ? base::Result<std::string>(*given) : latest(game_version);
  if (!version) return version;
  if (auto named = base::validate_loader_version(*version); !named) return std::unexpected(named.error());
  return version;
}

base::Result<std::filesystem::path> install_loader(std::string_view instance_id,
                                                   std::string_view game_version, db::LoaderType loader,
                                                   const std::optional<std::string>& loader_version,
                                                   bool is_server, const LoaderInstaller& installer,
                                                   const base::rt::CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::unexpected(base::LauncherError::operation_cancelled());
  switch (loader) {
    case db::LoaderType::Forge:
      return install_forge(instance_id, game_version, loader_version, is_server, installer, cancel);
    case db::LoaderType::NeoForge:
      return install_neoforge(instance_id, game_version, loader_version, is_server, installer, cancel);
    case db::LoaderType::Fabric: return install_fabric(instance_id, game_version, loader_version, installer);
    case db::LoaderType::Quilt: return install_quilt(instance_id, game_version, loader_version, installer);
    case db::LoaderType::Vanilla: break;
  }
  auto dir = base::instance_dir(instance_id);
  if (!dir) return std::unexpected(std::move(dir.error()));
  return *dir / (is_server ? "server.jar" : "client.jar");
}

}  // namespace corvane::game
