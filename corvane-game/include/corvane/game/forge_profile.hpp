// SPDX-License-Identifier: MIT
// Reading Forge and NeoForge installer jars without changing them: whether a
// jar opens as an archive, the old-style install profile that older Forge
// installers carry (and its records), single entries copied out, and the
// libraries an installer is about to fetch. Every read blocks: run it as one
// job on the blocking pool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/game/loader_records.hpp"

namespace corvane::game {

// Old Forge install profiles: `install` names the universal jar, `versionInfo`
// is the version record in its old form.
struct LegacyForgeInstall {
  std::string path;       // Maven coordinate of the universal jar
  std::string file_path;  // its entry name inside the installer
};
CORVANE_RECORD(LegacyForgeInstall, "LegacyForgeInstall", field(&LegacyForgeInstall::path, "path"),
               field(&LegacyForgeInstall::file_path, "filePath"))

struct LegacyForgeLibrary {
  std::string name;
  std::optional<std::string> url;
  std::optional<bool> clientreq;
};
CORVANE_RECORD(LegacyForgeLibrary, "LegacyForgeLibrary", field(&LegacyForgeLibrary::name, "name"),
               field(&LegacyForgeLibrary::url, "url"), field(&LegacyForgeLibrary::clientreq, "clientreq"))

struct LegacyForgeVersionInfo {
  std::string type = "release";
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  std::optional<std::string> inherits_from;
  std::vector<LegacyForgeLibrary> libraries;
};
CORVANE_RECORD(LegacyForgeVersionInfo, "LegacyForgeVersionInfo",
               field(&LegacyForgeVersionInfo::type, "type").defaulted(),
               field(&LegacyForgeVersionInfo::main_class, "mainClass"),
               field(&LegacyForgeVersionInfo::minecraft_arguments, "minecraftArguments"),
               field(&LegacyForgeVersionInfo::inherits_from, "inheritsFrom"),
               field(&LegacyForgeVersionInfo::libraries, "libraries").defaulted())

struct LegacyForgeInstallProfile {
  LegacyForgeInstall install;
  LegacyForgeVersionInfo version_info;

  static base::codec::Decoded<LegacyForgeInstallProfile> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(LegacyForgeInstallProfile, "LegacyForgeInstallProfile",
               field(&LegacyForgeInstallProfile::install, "install"),
               field(&LegacyForgeInstallProfile::version_info, "versionInfo"))

// True when the jar opens as a zip archive; logs the outcome under `label`.
bool check_installer_archive(const std::filesystem::path& jar, std::string_view label);

// The text of "install_profile.json" when it is an old-style profile (an
// object holding "install" and "versionInfo"); none for a new-style one.
base::Result<std::optional<std::string>> read_install_profile_text(const std::filesystem::path& jar);

// Copies one entry of the jar to `destination`, creating its folder.
base::Status extract_installer_entry(const std::filesystem::path& jar, std::string_view entry,
                                     const std::filesystem::path& destination);

// The libraries named by "install_profile.json" and "version.json", each name
// once (first occurrence wins); never empty.
base::Result<std::vector<ForgeInstallLibrary>> collect_installer_libraries(const std::filesystem::path& jar);

}  // namespace corvane::game
