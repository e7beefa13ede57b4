// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "instances/host.hpp"

namespace corvane::app {
namespace {

std::string read_some(int fd) {
  char buffer[64];
  const auto n = ::read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Commands reach a server through the standard input the launch handed over,
// whichever host object the command comes through, until the server stops.
TEST(ServerConsole, CommandsGoToTheRegisteredInputUntilTheServerStops) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  app_instance_host()->register_server_stdin("srv", instances::ServerStdin(fds[1]));

  const auto sent = app_instance_host()->send_server_command("srv", "stop");
  EXPECT_TRUE(sent.success);
  EXPECT_EQ(sent.channel, "stdin");
  EXPECT_EQ(read_some(fds[0]), "stop\n");

  app_instance_host()->mark_server_stopped("srv");
  const auto after = app_instance_host()->send_server_command("srv", "list");
  EXPECT_FALSE(after.success);
  EXPECT_EQ(after.error, std::optional<std::string>("Server not running: srv"));
  EXPECT_EQ(read_some(fds[0]), "");  // the write end was closed with the entry
  ::close(fds[0]);
}

TEST(ServerConsole, AServerThatStoppedReadingGivesAnErrorNotASignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  app_instance_host()->register_server_stdin("gone", instances::ServerStdin(fds[1]));
  const auto sent = app_instance_host()->send_server_command("gone", "stop");
  EXPECT_FALSE(sent.success);
  ASSERT_TRUE(sent.error.has_value());
  EXPECT_TRUE(sent.error->starts_with("Failed to write to server stdin: ")) << *sent.error;
  app_instance_host()->unregister_server("gone");
}

}  // namespace
}  // namespace corvane::app
