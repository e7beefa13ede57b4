// SPDX-License-Identifier: MIT
#include "corvane/game/server_error.hpp"

#include <gtest/gtest.h>

namespace corvane::game {
namespace {

TEST(GameServerError, EveryVariantHasItsOwnLine) {
  using K = GameServerErrorKind;
  struct Case {
    GameServerError error;
    const char* line;
  };
  const Case cases[] = {
      {GameServerError::of(K::ServerNotFound, "a"), "Server not found: a"},
      {GameServerError::of(K::ServerAlreadyRunning, "a"), "Server already running: a"},
      {GameServerError::of(K::ServerNotRunning, "srv-1"), "Server not running: srv-1"},
      {GameServerError::of(K::EulaNotAccepted, ""), "EULA not accepted"},
      {GameServerError::port_in_use(25565), "Port 25565 already in use"},
      {GameServerError::port_in_use(7), "Port 7 already in use"},
      {GameServerError::of(K::RconConnectionFailed, "Authentication failed"),
       "RCON connection failed: Authentication failed"},
      {GameServerError::of(K::InvalidProperties, "x"), "Invalid server.properties: x"},
      {GameServerError::of(K::LoaderInstallFailed, "x"), "Loader installation failed: x"},
      {GameServerError::of(K::ImportFailed, "x"), "Import failed: x"},
      {GameServerError::of(K::Io, "Permission denied (os error 13)"),
       "IO error: Permission denied (os error 13)"},
      {GameServerError::of(K::Database, "x"), "Database error: x"},
      {GameServerError::of(K::Config, "x"), "Configuration error: x"},
      {GameServerError::of(K::Network, "x"), "Network error: x"},
      {GameServerError::of(K::Process, "x"), "Process error: x"},
      {GameServerError::of(K::Json, "expected value at line 1 column 1"),
       "JSON error: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_game_server_error(c.error), c.line);
}

}  // namespace
}  // namespace corvane::game
