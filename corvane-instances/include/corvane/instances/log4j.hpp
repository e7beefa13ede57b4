// SPDX-License-Identifier: MIT
// The log4j mitigation of old game versions: a replacement log4j configuration
// from the game maker's file server, kept under the shared folder and used
// only while its SHA-1 is the published one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::instances {

struct Log4jLegacyConfig {
  std::filesystem::path local_file;
  std::string_view object_path;  // on the game maker's launcher file server
  std::string_view sha1;
};

// The configuration for game versions 1.12.0 to 1.16.5, and for 1.7.0 to 1.11.2.
Log4jLegacyConfig log4j_112_116_config();
Log4jLegacyConfig log4j_17_111_config();

// The row a game version needs, none for versions without a replacement file.
std::optional<Log4jLegacyConfig> log4j_legacy_config_for(std::string_view game_version);

// The local file to name in "-Dlog4j.configurationFile=": the cached one when
// its digest is right, otherwise fetched again from `server_base` and checked
// before it is written; none (with a warning) when no good file can be had.
std::optional<std::filesystem::path> ensure_log4j_legacy_config(const Log4jLegacyConfig& config,
                                                                std::string_view server_base);

}  // namespace corvane::instances
