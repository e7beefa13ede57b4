// SPDX-License-Identifier: MIT
// What a dedicated server needs before its start that a client does not: its
// game port free, and for recent Forge and NeoForge servers the start through
// the argument files their installer leaves (the loader's own `*_args.txt`
// plus `user_jvm_args.txt` with the launcher's heap and encoding settings).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

// "server-port" of the folder's server.properties; 25565 when the file or the
// key is missing or the value is not a port. An unreadable file is `InvalidConfig`.
base::Result<std::uint16_t> server_properties_port(const std::filesystem::path& server_dir);

// Fails with `InvalidConfig` when something already listens on the port.
base::Status probe_server_port(std::uint16_t port);

// The launcher's block of user_jvm_args.txt.
std::string managed_user_jvm_args(std::uint32_t memory_min_mb, std::uint32_t memory_max_mb);

// The file's text with the launcher's block replaced (or added at the end);
// every other line, the user's or the installer's, stays as it was.
std::string merge_user_jvm_args(std::string_view existing, std::uint32_t memory_min_mb,
                                std::uint32_t memory_max_mb);

// All files named `name` under `folder`, at any depth; unreadable folders add nothing.
std::vector<std::filesystem::path> find_files_named(const std::filesystem::path& folder,
                                                    std::string_view name);

bool has_path_component(const std::filesystem::path& path, std::string_view name);

// The loader's argument file that a run script would pass on this system
// ("unix_args.txt" here, "win_args.txt" on Windows).
std::string_view run_script_argfile_name();

enum class ServerLoader { Forge, NeoForge };

// Of the argument files found, those under the loader's own folder
// ("minecraftforge", "neoforged") when there are any, the shortest path first.
std::optional<std::filesystem::path> choose_run_script_argfile(std::vector<std::filesystem::path> found,
                                                               ServerLoader loader);

// The run-script start of a Forge or NeoForge server: checks the EULA, writes
// the launcher's block of user_jvm_args.txt and yields Java started with the
// two argument files, or none when the server has no argument file (the start
// from the server JAR follows).
base::Result<std::optional<platform::ProcessSpec>> prepare_run_script_command(
    const std::filesystem::path& java, const std::filesystem::path& server_dir, ServerLoader loader,
    std::uint32_t memory_min_mb, std::uint32_t memory_max_mb);

}  // namespace corvane::instances
