// SPDX-License-Identifier: MIT
// The JVM part of a game or server command line: which of a version record's
// own JVM arguments survive next to the launcher's options, the arguments the
// module-based loaders cannot start without, the heap sizes, the log4j
// property, the automatic choice of the ZGC collector and the check that keeps
// dangerous options and shell metacharacters out of the user's arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/game/version.hpp"
#include "corvane/instances/host.hpp"

namespace corvane::instances {

// The version record's JVM arguments without the classpath pair ("-cp" or
// "-classpath" and its value) and the heap options the launcher sets itself.
std::vector<std::string> filter_version_jvm_arguments(const std::vector<std::string>& version_args);

// `filter_version_jvm_arguments` over the record's arguments, appended to `args`.
void append_version_jvm_arguments(std::vector<std::string>& args, const game::VersionJson& version,
                                  std::string_view classpath, const std::filesystem::path& natives_dir);

// Module-path entries without the game's own JAR (anything under a "versions"
// folder, "client-*-srg.jar", "minecraft-*.jar").
std::vector<std::string> filter_module_path(const std::vector<std::string>& entries);

// The library-directory property and the package openings a module-based
// loader (Forge without LaunchWrapper, NeoForge) needs, then the version's
// arguments filtered for it: `version_args` is what the version record gave,
// or why it could not be read (then only the fixed arguments are returned).
std::vector<std::string> critical_jvm_arguments(std::string_view loader_label,
                                                const std::filesystem::path& libraries_dir,
                                                const base::Result<std::vector<std::string>>& version_args);

// `critical_jvm_arguments` with the arguments of the version record `version_id`
// (its parent merged), appended to `args`; creates the instance's natives folder.
void add_critical_jvm_arguments(std::vector<std::string>& args, std::string_view loader_label,
                                std::string_view version_id, std::string_view classpath,
                                const std::filesystem::path& instance_dir);

// Heap sizes in megabytes: the instance's own value, else the setting, else
// 2048 / 4096 when the setting cannot be read.
std::uint32_t effective_memory_min(std::optional<std::uint32_t> instance_value, InstanceDefaults& defaults);
std::uint32_t effective_memory_max(std::optional<std::uint32_t> instance_value, InstanceDefaults& defaults);

// Game versions before 1.18.2 (and anything that does not read as 1.x) need
// the log4j lookup switch.
bool needs_log4j_mitigation(std::string_view game_version);
bool is_log4j_112_116_version(std::string_view game_version);
bool is_log4j_17_111_version(std::string_view game_version);

struct GcChoice {
  std::vector<std::string> args;
  // The Java major for which the ZGC flags were added; none when nothing was added.
  std::optional<std::uint32_t> zgc_java_major;
  bool operator==(const GcChoice&) const = default;
};

// Splits the user's JVM argument text into words and, when `auto_gc` is set,
// no collector of the user's is named and Java is 15 or newer, replaces GC
// tuning words with ZGC (generational on Java 21 to 23).
GcChoice choose_gc_arguments(std::string_view text, std::uint32_t java_major, bool auto_gc);

// False (with a warning) for words that carry shell metacharacters or options
// that run code or files of someone else's choosing.
bool is_jvm_arg_allowed(std::string_view word);

// A Java major version written as a plain decimal number, surrounding blanks allowed.
std::optional<std::uint32_t> parse_java_major(std::string_view text);

}  // namespace corvane::instances
