// SPDX-License-Identifier: MIT
// What a dedicated server folder tells about its loader: the loader family of
// a mod jar, the signs inside a server jar, and the record of a server's new
// loader. Each is a blocking job for the blocking pool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/loader_version_texts.hpp"

namespace corvane::game {

// "fabric", "quilt" or "forge" (every Forge-family metadata file, NeoForge's
// included) by the first metadata file the jar holds; none for a jar without
// one and for a file that is not a readable zip archive.
std::optional<std::string> detect_mod_jar_loader(const std::filesystem::path& jar);

struct ServerJarInfo {
  std::optional<std::string> version;
  ServerLoaderType loader = ServerLoaderType::Vanilla;
  std::vector<std::string> details;  // notes in the order they were found
};

// The loader (Vanilla, Fabric or Quilt) and game version a server jar's
// manifest, version.json and loader metadata reveal; none when it reveals
// nothing or a text entry can't be read.
std::optional<ServerJarInfo> inspect_server_jar(const std::filesystem::path& jar);

// Writes a server instance's new loader and loader version into its row (an
// unknown id changes nothing and is no failure).
base::Status record_instance_loader(const std::string& instance_id, const std::string& loader,
                                    const std::optional<std::string>& loader_version);

}  // namespace corvane::game
