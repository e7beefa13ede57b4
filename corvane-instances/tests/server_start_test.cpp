// SPDX-License-Identifier: MIT
#include "corvane/instances/server_start.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "corvane/instances/eula.hpp"
#include "launch_test_support.hpp"

namespace corvane::instances {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Eula, ReadsTheEulaProperty) {
  struct Case {
    std::optional<std::string_view> text;
    bool accepted;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, false},
                                         {"eula=false\n", false},
                                         {"#eula=true\neula=false\n", false},
                                         {"# By changing eula=true you agree\n", false},
                                         {"#Mon Jan 01\neula=true\n", true},
                                         {"eula = TRUE\r\n", true},
                                         {"", false}}) {
    TempDir dir;
    if (c.text) write_file(dir / "eula.txt", *c.text);
    auto result = check_eula(dir.path());
    EXPECT_EQ(result.has_value(), c.accepted) << c.text.value_or("<none>");
    if (!c.text) {
      EXPECT_NE(result.error().display().find("необходимо принять EULA"), std::string::npos);
    } else if (!c.accepted) {
      EXPECT_NE(result.error().display().find("EULA не принята"), std::string::npos);
    }
  }
}

TEST(ServerProperties, PortAndProbe) {
  TempDir dir;
  EXPECT_EQ(server_properties_port(dir.path()), 25565);
  write_file(dir / "server.properties", "motd=x\nserver-port=25570\n");
  EXPECT_EQ(server_properties_port(dir.path()), 25570);
  write_file(dir / "server.properties", "server-port=abc\n");
  EXPECT_EQ(server_properties_port(dir.path()), 25565);

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const auto port = ntohs(addr.sin_port);
  auto busy = probe_server_port(port);
  ASSERT_FALSE(busy);
  EXPECT_NE(busy.error().display().find(fmt::format("Порт {} уже используется", port)), std::string::npos);
  ::close(fd);
  EXPECT_TRUE(probe_server_port(port));
}

TEST(UserJvmArgs, KeepsEveryLineOutsideTheLaunchersBlock) {
  const std::string block = managed_user_jvm_args(1024, 2048);
  EXPECT_EQ(
      block,
      "# Corvane managed JVM args\n-Xms1024M\n-Xmx2048M\n-Dfile.encoding=UTF-8\n-Dstdout.encoding=UTF-8\n"
      "-Dstderr.encoding=UTF-8\n");
  EXPECT_EQ(merge_user_jvm_args("", 1024, 2048), block);
  const std::string installer = "# Xmx and Xms set the maximum and minimum RAM usage\n# -Xmx4G\n-XX:+UseG1GC";
  const std::string once = merge_user_jvm_args(installer, 512, 1024);
  EXPECT_EQ(once, installer + "\n" + managed_user_jvm_args(512, 1024));
  // Rewriting replaces only the block, wherever the user moved it.
  const std::string moved = managed_user_jvm_args(512, 1024) + "-Duser.line=1\n";
  EXPECT_EQ(merge_user_jvm_args(moved, 1024, 2048), "-Duser.line=1\n" + block);
  EXPECT_EQ(merge_user_jvm_args(merge_user_jvm_args(installer, 1, 2), 1024, 2048), installer + "\n" + block);
}

TEST(RunScript, ChoosesTheLoadersArgfile) {
  TempDir dir;
  const auto name = std::string(run_script_argfile_name());
  write_file(dir / "server/eula.txt", "eula=true\n");
  write_file(dir / "server/user_jvm_args.txt", "-Dkeep=me\n");
  write_file(dir / "server/libraries/net/neoforged/neoforge/21.1.1/" / name, "x");
  write_file(dir / "server/libraries/net/minecraftforge/forge/1.20.1-47.2.0/" / name, "x");
  write_file(dir / "server/libraries/net/minecraftforge/forge/1.20.1-47.10.0/" / name, "x");
  const auto server = dir / "server";
  auto neo = prepare_run_script_command("/jdk/bin/java", server, ServerLoader::NeoForge, 1024, 2048);
  ASSERT_TRUE(neo && *neo);
  EXPECT_EQ((*neo)->args,
            (std::vector<std::string>{
                "@" + (server / "user_jvm_args.txt").string(),
                "@" + (server / "libraries/net/neoforged/neoforge/21.1.1" / name).string(), "--nogui"}));
  EXPECT_EQ(testing::read_file(server / "user_jvm_args.txt"),
            "-Dkeep=me\n" + managed_user_jvm_args(1024, 2048));
  auto forge = prepare_run_script_command("/jdk/bin/java", server, ServerLoader::Forge, 1024, 2048);
  ASSERT_TRUE(forge && *forge);
  EXPECT_EQ((*forge)->args[1],
            "@" + (server / "libraries/net/minecraftforge/forge/1.20.1-47.2.0" / name).string());

  std::filesystem::remove_all(server / "libraries");
  auto none = prepare_run_script_command("/jdk/bin/java", server, ServerLoader::Forge, 1024, 2048);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  std::filesystem::remove(server / "eula.txt");
  EXPECT_FALSE(prepare_run_script_command("/jdk/bin/java", server, ServerLoader::Forge, 1024, 2048));
}

}  // namespace
}  // namespace corvane::instances
