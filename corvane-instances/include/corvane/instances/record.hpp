// SPDX-License-Identifier: MIT
// The `Instance` record: one row of the `instances` table as every part of the
// program sees it, with its enumerations and its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/types.hpp"

namespace corvane::instances {

using db::GameType;
using db::InstanceStatus;
using db::LoaderType;

enum class InstanceType { Client, Server };
CORVANE_ENUM(InstanceType, "InstanceType", "client", "server")

// The stored and written texts ("client", "server").
std::string_view to_string(InstanceType value);
// Only the exact text "server" is a server; anything else is a client.
InstanceType instance_type_from_text(std::string_view text);

// What a NULL `share_mode` column reads as.
std::string default_share_mode();

struct Instance {
  std::string id;
  std::string name;
  GameType game_type = GameType::Minecraft;
  std::string version;
  LoaderType loader = LoaderType::Vanilla;
  std::optional<std::string> loader_version;
  InstanceType instance_type = InstanceType::Client;
  std::optional<std::string> java_version;
  std::optional<std::string> java_path;
  std::optional<std::int32_t> memory_min;
  std::optional<std::int32_t> memory_max;
  std::optional<std::string> java_args;
  std::optional<std::string> game_args;
  std::optional<std::string> launch_hooks;
  std::string dir;
  std::optional<std::int32_t> port;
  bool rcon_enabled = false;
  std::optional<std::int32_t> rcon_port;
  std::optional<std::string> rcon_password;
  std::optional<std::string> username;
  InstanceStatus status = InstanceStatus::Stopped;
  bool auto_restart = false;
  std::optional<std::string> last_played;
  std::int64_t total_playtime = 0;
  std::optional<std::string> notes;
  std::optional<std::string> installation_step;
  std::optional<std::string> installation_error;
  std::optional<bool> backup_enabled;
  bool isolated_settings = false;
  std::string share_mode;
  std::string created_at;
  std::string updated_at;

  bool is_server() const { return instance_type == InstanceType::Server; }
  bool operator==(const Instance&) const = default;
};
CORVANE_RECORD(Instance, "Instance", field(&Instance::id, "id"), field(&Instance::name, "name"),
               field(&Instance::game_type, "game_type"), field(&Instance::version, "version"),
               field(&Instance::loader, "loader"), field(&Instance::loader_version, "loader_version"),
               field(&Instance::instance_type, "instance_type"),
               field(&Instance::java_version, "java_version"), field(&Instance::java_path, "java_path"),
               field(&Instance::memory_min, "memory_min"), field(&Instance::memory_max, "memory_max"),
               field(&Instance::java_args, "java_args"), field(&Instance::game_args, "game_args"),
               field(&Instance::launch_hooks, "launch_hooks"), field(&Instance::dir, "dir"),
               field(&Instance::port, "port"), field(&Instance::rcon_enabled, "rcon_enabled"),
               field(&Instance::rcon_port, "rcon_port"), field(&Instance::rcon_password, "rcon_password"),
               field(&Instance::username, "username"), field(&Instance::status, "status"),
               field(&Instance::auto_restart, "auto_restart"), field(&Instance::last_played, "last_played"),
               field(&Instance::total_playtime, "total_playtime"), field(&Instance::notes, "notes"),
               field(&Instance::installation_step, "installation_step"),
               field(&Instance::installation_error, "installation_error"),
               field(&Instance::backup_enabled, "backup_enabled"),
               field(&Instance::isolated_settings, "isolated_settings"),
               field(&Instance::share_mode, "share_mode"), field(&Instance::created_at, "created_at"),
               field(&Instance::updated_at, "updated_at"))

}  // namespace corvane::instances
