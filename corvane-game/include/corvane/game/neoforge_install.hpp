// SPDX-License-Identifier: MIT
// NeoForge is installed by its own installer program, run offline in the
// instance folder. A client install then records the version folder the
// installer made in "neoforge-profile.json" and fetches that version's
// libraries into the instance.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/game/loader_install.hpp"

namespace corvane::game {

// Where the installer of a NeoForge version (20.4.237) is published.
std::string neoforge_installer_url(std::string_view version);

// A server answers the instance's "neoforge-server.jar"; a client the jar
// the launch starts from (see `choose_neoforge_client_jar`).
base::Result<std::filesystem::path> install_neoforge(std::string_view instance_id,
                                                     std::string_view game_version,
                                                     const std::optional<std::string>& neoforge_version,
                                                     bool is_server, const LoaderInstaller& installer,
                                                     const base::rt::CancellationToken& cancel);

// Among the jars of the instance folder (not the installer): the only one,
// else the first whose name holds "neoforge" in any case, else the first;
// "neoforge-{version}.jar" when there is none.
base::Result<std::filesystem::path> choose_neoforge_client_jar(const std::filesystem::path& dir,
                                                               std::string_view neoforge_version);

// The first folder (not a link) under `versions` whose name contains `marker`
// and holds `version` as a whole token; none when there is none or the
// folder is missing.
base::Result<std::optional<std::string>> find_installed_version_folder(const std::filesystem::path& versions,
                                                                       std::string_view marker,
                                                                       std::string_view version);

}  // namespace corvane::game
