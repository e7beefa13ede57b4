// SPDX-License-Identifier: MIT
// Installing a dedicated server into a folder: the game's own server jar, or
// a loader's installer jar run under Java in the folder. The answer says which
// file starts the server and with which arguments. Works on the folder alone
// (no rows, no events); blocking, so callers run it on the worker pool.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/game/loader_version_texts.hpp"
#include "corvane/platform/process.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

using game::ServerLoaderType;

inline constexpr std::string_view kServerInstallLog = "corvane_game::server::installer";

struct ServerInstallResult {
  // The jar that starts the server (or, for loaders started from a Java
  // argument file, the folder holding it).
  std::filesystem::path server_jar;
  std::string minecraft_version;
  ServerLoaderType loader = ServerLoaderType::Vanilla;
  std::optional<std::string> loader_version;
  // The Java arguments that follow the JVM options.
  std::vector<std::string> start_args;
};

// Creates the folder and installs the server. An absent loader version is
// looked up (the latest for the game version); a given one, even empty, is
// used as it is. `java` runs the loader installers and is unused for Vanilla.
ServerResult<ServerInstallResult> install_server(const std::filesystem::path& server_dir,
                                                 std::string_view game_version, ServerLoaderType loader,
                                                 const std::optional<std::string>& loader_version,
                                                 const std::filesystem::path& java);

// One GET; a 2xx body is written whole to `destination` (created or truncated).
ServerResult<void> download_to_file(const std::string& url, const std::filesystem::path& destination);

// Runs a prepared installer to its end, both output streams read as it runs.
// A non-zero exit carries the end of what it printed (standard error first,
// else standard output). `label` names the installer in error texts.
ServerResult<void> run_installer(platform::ProcessSpec command, std::string_view label);

// The newest stable Fabric loader for the game version (the first listed
// when none is stable); none when the service lists none.
ServerResult<std::optional<std::string>> find_fabric_loader_version(std::string_view game_version);
// The Quilt loader an installation takes for the game version; none when
// there is none.
ServerResult<std::optional<std::string>> find_quilt_loader_version(std::string_view game_version);
// The Forge version the promotions recommend for the game version, else the
// latest one they name; none when they name neither.
ServerResult<std::optional<std::string>> find_forge_version(std::string_view game_version);
// The highest NeoForge release built for the game version; none when there is
// none or the game version has no NeoForge counterpart (snapshots).
ServerResult<std::optional<std::string>> find_neoforge_version(std::string_view game_version);
// The version `install_server` takes when given none: the lookup above of
// the loader; none for Vanilla, without a request.
ServerResult<std::optional<std::string>> find_loader_version(ServerLoaderType loader,
                                                             std::string_view game_version);

}  // namespace corvane::server
