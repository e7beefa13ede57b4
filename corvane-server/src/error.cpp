// SPDX-License-Identifier: MIT
#include "corvane/server/error.hpp"

#include <fmt/format.h>

namespace corvane::server {

GameServerError GameServerError::io(const std::error_code& ec) {
  return io(base::LauncherError::from_error_code(ec).io.message);
}

std::string format_game_server_error(const GameServerError& error) {
  const std::string& t = error.text;
  switch (error.kind) {
    case GameServerErrorKind::ServerNotFound: return fmt::format("Server not found: {}", t);
    case GameServerErrorKind::ServerAlreadyRunning: return fmt::format("Server already running: {}", t);
    case GameServerErrorKind::ServerNotRunning: return fmt::format("Server not running: {}", t);
    case GameServerErrorKind::EulaNotAccepted: return "EULA not accepted";
    case GameServerErrorKind::PortInUse: return fmt::format("Port {} already in use", error.port);
    case GameServerErrorKind::RconConnectionFailed: return fmt::format("RCON connection failed: {}", t);
    case GameServerErrorKind::InvalidProperties: return fmt::format("Invalid server.properties: {}", t);
    case GameServerErrorKind::LoaderInstallFailed: return fmt::format("Loader installation failed: {}", t);
    case GameServerErrorKind::ImportFailed: return fmt::format("Import failed: {}", t);
    case GameServerErrorKind::Io: return fmt::format("IO error: {}", t);
    case GameServerErrorKind::Database: return fmt::format("Database error: {}", t);
    case GameServerErrorKind::Config: return fmt::format("Configuration error: {}", t);
    case GameServerErrorKind::Network: return fmt::format("Network error: {}", t);
    case GameServerErrorKind::Process: return fmt::format("Process error: {}", t);
    case GameServerErrorKind::Json: return fmt::format("JSON error: {}", t);
  }
  return fmt::format("IO error: {}", t);
}

base::LauncherError to_invalid_config(const GameServerError& error) {
  return base::LauncherError::invalid_config(format_game_server_error(error));
}

}  // namespace corvane::server
