// SPDX-License-Identifier: MIT
#include "corvane/game/maven.hpp"

#include <array>
#include <initializer_list>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/mirrors.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::game {

namespace {

namespace ep = base::endpoints;

std::vector<std::string_view> split_colons(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto colon = text.find(':');
    fields.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    text.remove_prefix(colon + 1);
  }
}

std::string without_trailing_slash(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

// The endpoint's address followed by a fixed path; empty stays empty (off).
std::string endpoint_base(std::string_view key, std::string_view path = {}) {
  std::string address = without_trailing_slash(settings::endpoint_address(key));
  if (address.empty()) return address;
  return address + std::string(path);
}

}  // namespace

std::optional<std::string> maven_coordinate_to_path(std::string_view coordinate) {
  std::string_view main = coordinate;
  std::string_view extension = "jar";
  if (const auto at = coordinate.rfind('@'); at != std::string_view::npos) {
    main = coordinate.substr(0, at);
    extension = coordinate.substr(at + 1);
  }
  const auto fields = split_colons(main);
  if (fields.size() < 3) return std::nullopt;
  std::string group(fields[0]);
  for (char& c : group) {
    if (c == '.') c = '/';
  }
  const std::string_view artifact = fields[1];
  const std::string_view version = fields[2];
  std::string file = fields.size() == 3 ? fmt::format("{}-{}.{}", artifact, version, extension)
                                        : fmt::format("{}-{}-{}.{}", artifact, version, fields[3], extension);
  std::string path = fmt::format("{}/{}/{}/{}", group, artifact, version, file);
  if (!base::is_safe_relative_path(path)) {
    base::log::warn(kLoaderLogTarget, "Unsafe Maven coordinate rejected (possible traversal): {}",
                    coordinate);
    return std::nullopt;
  }
  return path;
}

MavenRepositories MavenRepositories::from_settings() {
  return MavenRepositories{
      .fabric = endpoint_base(ep::kFabricMaven),
      .quilt = endpoint_base(ep::kQuiltMaven),
      .forge = endpoint_base(ep::kForgeMaven),
      .forge_files = endpoint_base(ep::kForgeFiles, "/maven"),
      .neoforge = endpoint_base(ep::kNeoForgeMaven, "/releases"),
      .central = endpoint_base(ep::kMavenCentral),
      .central_alt = endpoint_base(ep::kMavenCentralAlt),
      .game_libraries = endpoint_base(ep::kGameLibraries),
      .mirror = endpoint_base(ep::kMavenMirror),
  };
}

bool repository_serves_path(const MavenRepositories& repos, std::string_view base, std::string_view path) {
  const auto names_host_of = [&](const std::string& repository) {
    return !repository.empty() && base.find(download::host_of_url(repository)) != std::string_view::npos;
  };
  const auto path_in = [&](std::initializer_list<std::string_view> groups) {
    for (std::string_view group : groups) {
      if (path.starts_with(group)) return true;
    }
    return false;
  };
  if (names_host_of(repos.mirror) || names_host_of(repos.central) || names_host_of(repos.central_alt)) {
    return true;
  }
  if (names_host_of(repos.fabric)) return path_in({"net/fabricmc/"});
  if (names_host_of(repos.quilt)) return path_in({"org/quiltmc/"});
  if (names_host_of(repos.forge)) return path_in({"net/minecraftforge/", "cpw/", "de/oceanlabs/"});
  if (names_host_of(repos.neoforge)) return path_in({"net/neoforged/"});
  return true;
}

std::optional<std::string> mirror_url_for(const MavenRepositories& repos, std::string_view url) {
  if (repos.mirror.empty()) return std::nullopt;
  const std::array bases{&repos.fabric,   &repos.quilt,   &repos.forge,       &repos.forge_files,
                         &repos.neoforge, &repos.central, &repos.central_alt, &repos.game_libraries};
  for (const std::string* repository : bases) {
    if (repository->empty() || !url.starts_with(*repository)) continue;
    std::string moved;
    for (;;) {
      const auto at = url.find(*repository);
      moved += url.substr(0, at);
      if (at == std::string_view::npos) return moved;
      moved += repos.mirror;
      url.remove_prefix(at + repository->size());
    }
  }
  return std::nullopt;
}

}  // namespace corvane::game
