// SPDX-License-Identifier: MIT
// The data folder: its layout, the helpers that build every path in it, and
// the checks that outside names pass before they become paths.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::base {

// Records the base folder (once per process) and creates its fixed
// sub-folders. A second call fails with Io "BASE_DIR already set".
Status init_base_dir(const std::filesystem::path& path);
// The recorded base folder. Calling it before `init_base_dir` is a start-up
// ordering bug and ends the process with "BASE_DIR not initialized".
const std::filesystem::path& base_dir();

std::filesystem::path shared_dir();
std::filesystem::path instances_dir();
Result<std::filesystem::path> instance_dir(std::string_view id);
Result<std::filesystem::path> instance_mods_dir(std::string_view id);
Result<std::filesystem::path> instance_logs_dir(std::string_view id);
Result<std::filesystem::path> instance_resourcepacks_dir(std::string_view id);
Result<std::filesystem::path> instance_shaderpacks_dir(std::string_view id);
std::filesystem::path versions_dir();
// A version's folder and files in the shared versions folder. The version id
// comes from records and the page, so it is checked first
// (`validate_version_id`).
Result<std::filesystem::path> version_dir(std::string_view version);
Result<std::filesystem::path> version_jar_path(std::string_view version);
Result<std::filesystem::path> version_json_path(std::string_view version);
Result<std::filesystem::path> server_jar_path(std::string_view version);
std::filesystem::path libraries_dir();
std::filesystem::path assets_dir();
// "indexes/{id}.json" in the assets folder, the id checked first.
Result<std::filesystem::path> asset_index_path(std::string_view id);
std::filesystem::path java_dir();
std::filesystem::path shared_resourcepacks_dir();
std::filesystem::path shared_shaderpacks_dir();
std::filesystem::path game_settings_dir();
std::filesystem::path authlib_injector_dir();
std::filesystem::path log4j2_17_111_config_path();
std::filesystem::path log4j2_112_116_config_path();
std::filesystem::path database_path();
std::filesystem::path backgrounds_dir();
std::filesystem::path cache_dir();
std::filesystem::path logs_dir();

// Refuses ids that are empty, could leave the instances folder or name an
// absolute path (InvalidConfig).
Status validate_instance_id(std::string_view id);

// True when `candidate` is `base` or lies below it, compared component by
// component as written: links and ".." are the caller's to resolve first.
bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& base);

// The canonical form of `target` when it lies within `base` (InvalidConfig
// otherwise). A target that does not exist yet is resolved through its parent.
Result<std::filesystem::path> resolve_within(const std::filesystem::path& target,
                                             const std::filesystem::path& base);

// True when the first real component of the relative path is one of the
// launcher's own entries of an instance folder (.backup, .corvane, ...).
bool is_internal_entry_path(std::string_view path);

// Creates an instance's folder tree (client or server layout).
Status create_instance_dirs(std::string_view id, bool is_server);

// The most recently modified entry of `folder` whose name starts with `prefix`
// and ends with `suffix`; none when there is none or the folder can't be read.
// The folder is read in a job on the blocking pool.
std::optional<std::filesystem::path> find_latest_file(const std::filesystem::path& folder,
                                                      std::string_view prefix, std::string_view suffix);

}  // namespace corvane::base
