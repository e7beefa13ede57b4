// SPDX-License-Identifier: MIT
// What every reader of another launcher's files shares: the launcher kinds,
// the record of a launcher folder found on this machine, the record of one
// of its instances (which travels to the page and comes back as a command
// argument), the errors with their English and Russian texts, and the folder
// measures every reader fills its records with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::launchers {

enum class LauncherType {
  MultiMc,
  Prism,
  CurseForgeApp,
  AtLauncher,
  GdLauncher,
  Modrinth,
  OfficialLauncher,
  LegacyLauncher,
};
CORVANE_ENUM(LauncherType, "LauncherType", "multi_m_c", "prism", "curse_forge_app", "a_t_launcher",
             "g_d_launcher", "modrinth", "official_launcher", "legacy_launcher")

// The kind's wire name ("multi_m_c" ...).
std::string_view wire_name(LauncherType type);
// The name an import shows for the kind (both GDLauncher generations are
// "GDLauncher").
std::string_view import_display_name(LauncherType type);

// One launcher folder found by a scanner.
struct DetectedLauncher {
  LauncherType launcher_type = LauncherType::MultiMc;
  std::filesystem::path root_path;
  std::filesystem::path instances_path;
  std::uint64_t instance_count = 0;
  std::string display_name;

  bool operator==(const DetectedLauncher&) const = default;
};
CORVANE_RECORD(DetectedLauncher, "DetectedLauncher", field(&DetectedLauncher::launcher_type, "launcher_type"),
               field(&DetectedLauncher::root_path, "root_path"),
               field(&DetectedLauncher::instances_path, "instances_path"),
               field(&DetectedLauncher::instance_count, "instance_count"),
               field(&DetectedLauncher::display_name, "display_name"))

// One instance of another launcher (or a plain game folder) as a reader saw it.
struct LauncherInstance {
  std::string name;
  std::filesystem::path path;
  std::string minecraft_version;
  std::string loader;
  std::optional<std::string> loader_version;
  instances::InstanceType instance_type = instances::InstanceType::Client;
  std::uint64_t mods_count = 0;
  std::uint64_t total_size = 0;
  std::optional<std::string> last_played;
  std::optional<std::int64_t> total_playtime_secs;
  std::optional<std::filesystem::path> icon_path;
  std::optional<std::string> java_args;
  std::optional<std::uint32_t> memory_min;
  std::optional<std::uint32_t> memory_max;
  LauncherType source_launcher = LauncherType::MultiMc;
  std::optional<std::string> notes;
  std::uint8_t confidence = 0;  // 0 to 100

  bool operator==(const LauncherInstance&) const = default;
};
CORVANE_RECORD(
    LauncherInstance, "LauncherInstance", field(&LauncherInstance::name, "name"),
    field(&LauncherInstance::path, "path"), field(&LauncherInstance::minecraft_version, "minecraft_version"),
    field(&LauncherInstance::loader, "loader"), field(&LauncherInstance::loader_version, "loader_version"),
    field(&LauncherInstance::instance_type, "instance_type"),
    field(&LauncherInstance::mods_count, "mods_count"), field(&LauncherInstance::total_size, "total_size"),
    field(&LauncherInstance::last_played, "last_played"),
    field(&LauncherInstance::total_playtime_secs, "total_playtime_secs"),
    field(&LauncherInstance::icon_path, "icon_path"), field(&LauncherInstance::java_args, "java_args"),
    field(&LauncherInstance::memory_min, "memory_min"), field(&LauncherInstance::memory_max, "memory_max"),
    field(&LauncherInstance::source_launcher, "source_launcher"), field(&LauncherInstance::notes, "notes"),
    field(&LauncherInstance::confidence, "confidence"))

// The error of every reader, folder function and import step here. The
// payload is shown after the kind's fixed text; for `Io` it is the system's
// one-line description of the error.
struct ForeignLauncherError {
  enum class Kind { LauncherNotFound, InvalidFormat, InstanceNotFound, ConfigParse, Io, Database };
  Kind kind = Kind::Io;
  std::string payload;

  static ForeignLauncherError launcher_not_found(std::string text) {
    return {Kind::LauncherNotFound, std::move(text)};
  }
  static ForeignLauncherError invalid_format(std::string text) {
    return {Kind::InvalidFormat, std::move(text)};
  }
  static ForeignLauncherError instance_not_found(std::string text) {
    return {Kind::InstanceNotFound, std::move(text)};
  }
  static ForeignLauncherError config_parse(std::string text) { return {Kind::ConfigParse, std::move(text)}; }
  static ForeignLauncherError io(const std::error_code& ec) { return {Kind::Io, ec.message()}; }
  static ForeignLauncherError database(std::string text) { return {Kind::Database, std::move(text)}; }

  bool operator==(const ForeignLauncherError&) const = default;
};

template <class T>
using ForeignResult = std::expected<T, ForeignLauncherError>;

// The Russian text when `russian` is set, else the English one.
std::string error_text(const ForeignLauncherError& error, bool russian);

// Files in the folder (not below it) named "*.jar" or "*.jar.disabled",
// exactly so; 0 for a missing or unreadable folder. Never fails.
std::uint64_t count_mod_files(const std::filesystem::path& folder);
// Bytes of everything under the folder; links are counted as themselves and
// never followed. Never fails.
std::uint64_t folder_size(const std::filesystem::path& folder);

// By name in byte order (stable).
void sort_instances_by_name(std::vector<LauncherInstance>& list);
// Records without a last-played time first (in name order), then the rest
// by last-played text, greatest first (stable).
void sort_instances_by_play(std::vector<LauncherInstance>& list);

}  // namespace corvane::launchers
