// SPDX-License-Identifier: MIT
#include "corvane/server/error.hpp"

#include <gtest/gtest.h>

namespace corvane::server {
namespace {

TEST(GameServerError, EveryKindHasItsOwnLine) {
  using K = GameServerErrorKind;
  struct Case {
    GameServerError error;
    const char* line;
  };
  const Case cases[] = {
      {GameServerError::make(K::ServerNotFound, "a"), "Server not found: a"},
      {GameServerError::make(K::ServerNotFound, ""), "Server not found: "},
      {GameServerError::make(K::ServerAlreadyRunning, "a"), "Server already running: a"},
      {GameServerError::make(K::ServerNotRunning, "srv-1"), "Server not running: srv-1"},
      {GameServerError::make(K::ServerNotRunning, "a"), "Server not running: a"},
      {GameServerError::make(K::EulaNotAccepted, ""), "EULA not accepted"},
      {GameServerError::port_in_use(25565), "Port 25565 already in use"},
      {GameServerError::port_in_use(25575), "Port 25575 already in use"},
      {GameServerError::port_in_use(7), "Port 7 already in use"},
      {GameServerError::make(K::RconConnectionFailed, "Authentication failed"),
       "RCON connection failed: Authentication failed"},
      {GameServerError::make(K::RconConnectionFailed, "a"), "RCON connection failed: a"},
      {GameServerError::make(K::InvalidProperties, "x"), "Invalid server.properties: x"},
      {GameServerError::make(K::LoaderInstallFailed, "x"), "Loader installation failed: x"},
      {GameServerError::make(K::ImportFailed, "x"), "Import failed: x"},
      {GameServerError::make(K::Io, "Permission denied (os error 13)"),
       "IO error: Permission denied (os error 13)"},
      {GameServerError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "IO error: No such file or directory (os error 2)"},
      {GameServerError::make(K::Database, "x"), "Database error: x"},
      {GameServerError::make(K::Config, "x"), "Configuration error: x"},
      {GameServerError::make(K::Network, "x"), "Network error: x"},
      {GameServerError::make(K::Process, "x"), "Process error: x"},
      {GameServerError::make(K::Json, "expected value at line 1 column 1"),
       "JSON error: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_game_server_error(c.error), c.line);
  const auto wrapped = to_invalid_config(GameServerError::make(K::InvalidProperties, "x"));
  EXPECT_EQ(wrapped.display(), "Invalid configuration: Invalid server.properties: x");
}

}  // namespace
}  // namespace corvane::server
