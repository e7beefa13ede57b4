// SPDX-License-Identifier: MIT
// Enumerations stored as lower-case text, and the guards that refuse work on
// an instance that is running or installing.
#pragma once

#include <optional>
#include <string_view>

#include "corvane/base/codec/describe.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::db {

enum class GameType { Minecraft, Hytale };
enum class LoaderType { Vanilla, Forge, NeoForge, Fabric, Quilt };
enum class InstanceStatus { Stopped, Starting, Running, Stopping, Installing, Error };
enum class ModSourceKind { Modrinth, CurseForge, Local, Modpack };

// JSON forms: the stored texts, read back strictly (no fallback).
CORVANE_ENUM(GameType, "GameType", "minecraft", "hytale")
CORVANE_ENUM(LoaderType, "LoaderType", "vanilla", "forge", "neoforge", "fabric", "quilt")
CORVANE_ENUM(InstanceStatus, "InstanceStatus", "stopped", "starting", "running", "stopping", "installing",
             "error")

// The stored texts ("minecraft", "neoforge", "stopped", "curseforge", ...).
std::string_view to_string(GameType value);
std::string_view to_string(LoaderType value);
std::string_view to_string(InstanceStatus value);
std::string_view to_string(ModSourceKind value);

// Case-insensitive matches of the stored texts; spaces are not trimmed.
std::optional<GameType> parse_game_type(std::string_view text);
std::optional<LoaderType> parse_loader_type(std::string_view text);
std::optional<ModSourceKind> parse_mod_source(std::string_view text);
// Never fails: a text that names no other status is `Error`.
InstanceStatus parse_instance_status(std::string_view text);

// Reads `mods.source`: the text must equal one of the four exactly; anything
// else fails the row ("Unknown ModSource: {}").
Result<ModSourceKind> read_mod_source(const Row& row, int column);

// Refuses while the game is starting, running or stopping:
// "Остановите экземпляр перед {action}".
Status ensure_not_running(InstanceStatus status, std::string_view action);
// Refuses as ensure_not_running does, and also while installing.
Status ensure_not_busy(InstanceStatus status, std::string_view action);

}  // namespace corvane::db
