// SPDX-License-Identifier: MIT
// The error of the dedicated-server operations (installation, the EULA file,
// the console, client mods). It has one English line per kind and no code of
// its own: it leaves the server code as that line, either as a command's whole
// error text or wrapped in a `LauncherError`.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

#include "corvane/base/error.hpp"

namespace corvane::server {

enum class GameServerErrorKind : std::uint8_t {
  ServerNotFound,
  ServerAlreadyRunning,
  ServerNotRunning,
  EulaNotAccepted,
  PortInUse,
  RconConnectionFailed,
  InvalidProperties,
  LoaderInstallFailed,
  ImportFailed,
  Io,
  Database,
  Config,
  Network,
  Process,
  Json,
};

struct GameServerError {
  GameServerErrorKind kind = GameServerErrorKind::Io;
  std::string text;        // the payload of every kind that carries a text
  std::uint16_t port = 0;  // PortInUse only

  static GameServerError make(GameServerErrorKind kind, std::string text) {
    return {kind, std::move(text), 0};
  }
  static GameServerError port_in_use(std::uint16_t port) {
    return {GameServerErrorKind::PortInUse, {}, port};
  }
  // The system's own description of a failed file operation.
  static GameServerError io(const std::error_code& ec);
  static GameServerError io(std::string text) { return make(GameServerErrorKind::Io, std::move(text)); }

  bool operator==(const GameServerError&) const = default;
};

template <class T>
using ServerResult = std::expected<T, GameServerError>;

// The one-line English text ("Server not found: {}", "IO error: {}", ...).
std::string format_game_server_error(const GameServerError& error);

// The line wrapped in `LauncherError::InvalidConfig`, as operations that
// report the shared error carry a server failure.
base::LauncherError to_invalid_config(const GameServerError& error);

}  // namespace corvane::server
