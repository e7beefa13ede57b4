// SPDX-License-Identifier: MIT
// The application settings record: what the settings page shows and edits,
// stored one row per field in the `settings` table so that features can read a
// single key without the record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/launch_hooks.hpp"

namespace corvane::settings {

using base::Result;
using base::Status;

// What the main window does when a game starts.
enum class LaunchBehavior { MinimizeToTray, KeepOpen, Close };
CORVANE_ENUM(LaunchBehavior, "LaunchBehavior", "minimize_to_tray", "keep_open", "close")
// The channel of the application's self-update.
enum class UpdateChannel { Stable, Beta };
CORVANE_ENUM(UpdateChannel, "UpdateChannel", "stable", "beta")
// How links are opened.
enum class LinkOpening { App, Ask, Browser };
CORVANE_ENUM(LinkOpening, "LinkOpening", "app", "ask", "browser")

// JVM arguments for one game version or version prefix.
struct VersionJvmRule {
  std::string pattern;
  std::string args;
  bool operator==(const VersionJvmRule&) const = default;
};
CORVANE_RECORD(VersionJvmRule, "VersionJvmRule", field(&VersionJvmRule::pattern, "pattern"),
               field(&VersionJvmRule::args, "args"))

struct Settings {
  std::string language;
  bool developer_mode = false;
  bool experimental_features = false;
  std::optional<std::string> default_username;
  std::int32_t default_memory_min = 2048;
  std::int32_t default_memory_max = 4096;
  std::optional<std::string> default_java_args;
  std::optional<std::string> default_game_args;
  std::vector<VersionJvmRule> version_java_args;
  LaunchHooksConfig default_launch_hooks;
  bool java_auto_install = true;
  LaunchBehavior launch_behavior = LaunchBehavior::MinimizeToTray;
  bool auto_update_mods = false;
  bool prefer_modrinth = false;
  std::int32_t download_threads = 4;
  std::int32_t max_concurrent_downloads = 64;
  std::uint64_t bandwidth_limit = 0;
  std::string auth_type = "offline";
  std::optional<std::string> ely_by_server_url;
  std::optional<std::string> microsoft_client_id;
  std::optional<std::string> selected_gpu;
  bool check_app_updates = true;
  UpdateChannel update_channel = UpdateChannel::Stable;
  LinkOpening open_links = LinkOpening::App;
  bool os_notifications = true;
  bool telemetry_enabled = true;
  bool backup_enabled = true;
  std::int32_t backup_max_count = 5;
  bool backup_include_saves = true;
  bool sync_video = true;
  bool sync_sound = true;
  bool sync_controls = false;
  bool sync_chat = true;
  bool sync_accessibility = true;
  bool sync_language = false;

  bool operator==(const Settings&) const = default;
};
// Stored one row per field under the field's key; the page sends and receives
// the whole record.
CORVANE_RECORD(Settings, "Settings", field(&Settings::language, "language"),
               field(&Settings::developer_mode, "developer_mode"),
               field(&Settings::experimental_features, "experimental_features").defaulted(),
               field(&Settings::default_username, "default_username"),
               field(&Settings::default_memory_min, "default_memory_min"),
               field(&Settings::default_memory_max, "default_memory_max"),
               field(&Settings::default_java_args, "default_java_args"),
               field(&Settings::default_game_args, "default_game_args"),
               field(&Settings::version_java_args, "version_java_args").defaulted(),
               field(&Settings::default_launch_hooks, "default_launch_hooks").defaulted(),
               field(&Settings::java_auto_install, "java_auto_install"),
               field(&Settings::launch_behavior, "launch_behavior"),
               field(&Settings::auto_update_mods, "auto_update_mods"),
               field(&Settings::prefer_modrinth, "prefer_modrinth"),
               field(&Settings::download_threads, "download_threads"),
               field(&Settings::max_concurrent_downloads, "max_concurrent_downloads"),
               field(&Settings::bandwidth_limit, "bandwidth_limit"), field(&Settings::auth_type, "auth_type"),
               field(&Settings::ely_by_server_url, "ely_by_server_url"),
               field(&Settings::microsoft_client_id, "microsoft_client_id"),
               field(&Settings::selected_gpu, "selected_gpu"),
               field(&Settings::check_app_updates, "check_app_updates"),
               field(&Settings::update_channel, "update_channel").defaulted(),
               field(&Settings::open_links, "open_links").defaulted(),
               field(&Settings::os_notifications, "os_notifications").defaulted(),
               field(&Settings::telemetry_enabled, "telemetry_enabled").defaulted(),
               field(&Settings::backup_enabled, "backup_enabled"),
               field(&Settings::backup_max_count, "backup_max_count"),
               field(&Settings::backup_include_saves, "backup_include_saves"),
               field(&Settings::sync_video, "sync_video"), field(&Settings::sync_sound, "sync_sound"),
               field(&Settings::sync_controls, "sync_controls"), field(&Settings::sync_chat, "sync_chat"),
               field(&Settings::sync_accessibility, "sync_accessibility"),
               field(&Settings::sync_language, "sync_language"))

inline constexpr std::string_view kDefaultJavaArgs =
    "-XX:+UseG1GC -XX:+UnlockExperimentalVMOptions -XX:G1NewSizePercent=30 -XX:G1ReservePercent=20 "
    "-XX:MaxGCPauseMillis=100 -XX:G1HeapRegionSize=16M -XX:+DisableExplicitGC";
// The Ely.by authentication server.
inline constexpr std::string_view kDefaultElyByServerUrl = "https://authserver.ely.by";

// "ru" when the user's interface language is Russian or can't be told, "en" otherwise.
std::string default_interface_language();

// The defaults; reads no database.
Settings default_settings();

// Every key read anew; unusable stored values fall back per field, only
// database failures are errors.
Result<Settings> load_settings();
// Validates, then writes every field in one write transaction.
Status save_settings_record(const Settings& settings);
// Stores the defaults, keeping the user's telemetry choice.
Result<Settings> reset_settings_to_defaults();

}  // namespace corvane::settings
