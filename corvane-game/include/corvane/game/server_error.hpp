// SPDX-License-Identifier: MIT
// The error of the dedicated-server operations (installation, properties,
// EULA, import, console, RCON, players). It is only ever shown as its one
// English line: commands answer that line, and callers that report the
// shared error wrap it.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::game {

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
  // The payload as text: the message of the text variants, the system's
  // description for Io, the reader's message (with its position) for Json.
  std::string detail;
  // The payload of PortInUse.
  std::uint16_t port = 0;

  static GameServerError of(GameServerErrorKind kind, std::string detail) {
    return {kind, std::move(detail)};
  }
  static GameServerError port_in_use(std::uint16_t port) {
    return {GameServerErrorKind::PortInUse, {}, port};
  }

  bool operator==(const GameServerError&) const = default;
};

// "Server not found: {}", ..., "JSON error: {}": the error's one line.
std::string format_game_server_error(const GameServerError& error);

}  // namespace corvane::game
