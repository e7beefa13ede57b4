// SPDX-License-Identifier: MIT
#include "corvane/game/server_error.hpp"

#include <fmt/format.h>

namespace corvane::game {

std::string format_game_server_error(const GameServerError& error) {
  const std::string& d = error.detail;
  switch (error.kind) {
    case GameServerErrorKind::ServerNotFound: return fmt::format("Server not found: {}", d);
    case GameServerErrorKind::ServerAlreadyRunning: return fmt::format("Server already running: {}", d);
    case GameServerErrorKind::ServerNotRunning: return fmt::format("Server not running: {}", d);
    case GameServerErrorKind::EulaNotAccepted: return "EULA not accepted";
    case GameServerErrorKind::PortInUse: return fmt::format("Port {} already in use", error.port);
    case GameServerErrorKind::RconConnectionFailed: return fmt::format("RCON connection failed: {}", d);
    case GameServerErrorKind::InvalidProperties: return fmt::format("Invalid server.properties: {}", d);
    case GameServerErrorKind::LoaderInstallFailed: return fmt::format("Loader installation failed: {}", d);
    case GameServerErrorKind::ImportFailed: return fmt::format("Import failed: {}", d);
    case GameServerErrorKind::Io: return fmt::format("IO error: {}", d);
    case GameServerErrorKind::Database: return fmt::format("Database error: {}", d);
    case GameServerErrorKind::Config: return fmt::format("Configuration error: {}", d);
    case GameServerErrorKind::Network: return fmt::format("Network error: {}", d);
    case GameServerErrorKind::Process: return fmt::format("Process error: {}", d);
    case GameServerErrorKind::Json: return fmt::format("JSON error: {}", d);
  }
  return fmt::format("IO error: {}", d);
}

}  // namespace corvane::game
