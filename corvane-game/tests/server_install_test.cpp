// SPDX-License-Identifier: MIT
// Dedicated server installation against fixture loader services on
// 127.0.0.1; shell scripts stand in for Java running the loader installers.
#include "corvane/game/server_install.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/base/endpoints.hpp"
#include "game_fixture.hpp"

namespace corvane::game {
namespace {

using nlohmann::json;
using testing::GameServices;
using testing::TempDir;
namespace fs = std::filesystem;
using Kind = GameServerErrorKind;

TEST(GameServerErrorTest, EveryKindHasItsLine) {
  const std::vector<std::pair<GameServerError, std::string>> cases = {
      {GameServerError::make(Kind::ServerNotFound, ""), "Server not found: "},
      {GameServerError::make(Kind::ServerAlreadyRunning, "a"), "Server already running: a"},
      {GameServerError::make(Kind::ServerNotRunning, "a"), "Server not running: a"},
      {GameServerError::make(Kind::EulaNotAccepted, ""), "EULA not accepted"},
      {GameServerError::port_in_use(25575), "Port 25575 already in use"},
      {GameServerError::make(Kind::RconConnectionFailed, "a"), "RCON connection failed: a"},
      {GameServerError::make(Kind::InvalidProperties, "a"), "Invalid server.properties: a"},
      {GameServerError::make(Kind::LoaderInstallFailed, "a"), "Loader installation failed: a"},
      {GameServerError::make(Kind::ImportFailed, "a"), "Import failed: a"},
      {GameServerError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "IO error: No such file or directory (os error 2)"},
      {GameServerError::make(Kind::Database, "a"), "Database error: a"},
      {GameServerError::make(Kind::Config, "a"), "Configuration error: a"},
      {GameServerError::make(Kind::Network, "a"), "Network error: a"},
      {GameServerError::make(Kind::Process, "a"), "Process error: a"},
      {GameServerError::make(Kind::Json, "a"), "JSON error: a"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(format_game_server_error(error), text);
  const auto wrapped = to_invalid_config(GameServerError::make(Kind::InvalidProperties, "x"));
  EXPECT_EQ(wrapped.display(), "Invalid configuration: Invalid server.properties: x");
}

class ServerInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_data_folder();
    testing::set_setting(base::endpoints::kFabricMeta, services.url("/v2"));
    testing::set_setting(base::endpoints::kQuiltMeta, services.url("/v3"));
    testing::set_setting(base::endpoints::kQuiltMaven, services.url("/repository/release"));
    testing::set_setting(base::endpoints::kFabricMaven, services.url(""));
    testing::set_setting(base::endpoints::kGameMeta, services.url(""));
    services.serve("/v2/versions/loader/1.20.1",
                   json::array({{{"loader", {{"version", "0.15.0-beta"}, {"stable", false}}}},
                                {{"loader", {{"version", "0.14.21"}, {"stable", true}}}}})
                       .dump());
    services.serve("/v2/versions/installer", json::array({{{"version", "1.0.1"}, {"stable", false}},
                                                          {{"version", "0.11.2"}, {"stable", true}}})
                                                 .dump());
    services.serve("/net/fabricmc/fabric-installer/0.11.2/fabric-installer-0.11.2.jar", "fabric installer");
    services.serve("/v3/versions/loader/1.20.1", json::array({{{"loader", {{"version", "0.20.0-beta.1"}}}},
                                                              {{"loader", {{"version", "0.19.2"}}}}})
                                                     .dump());
    services.serve("/v3/versions/installer", json::array({{{"version", "0.9.1"}}}).dump());
    services.serve("/repository/release/org/quiltmc/quilt-installer/0.9.1/quilt-installer-0.9.1.jar",
                   "quilt installer");
  }
  void TearDown() override { testing::exec_sql("DELETE FROM settings"); }

  // A "java" that notes its arguments and what it was given, then runs `body`.
  fs::path java(const std::string& body) {
    const fs::path path = tools / "java";
    testing::write_script(path, "printf '%s\\n' \"$@\" > args.txt\ncp \"$2\" given.jar\n" + body);
    return path;
  }
  std::vector<std::string> args() const {
    std::vector<std::string> lines;
    std::istringstream in(testing::read_file(server / "args.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  GameServices services;
  TempDir tools;
  TempDir root;
  fs::path server = root / "servers" / "one";
};

TEST_F(ServerInstallTest, FabricServerFromTheStableLoaderAndInstaller) {
  auto result = install_server(server, "1.20.1", ServerLoaderType::Fabric, std::nullopt,
                               java("touch fabric-server-launch.jar"));
  ASSERT_TRUE(result.has_value()) << format_game_server_error(result.error());
  EXPECT_EQ(args(), (std::vector<std::string>{"-jar", "fabric-installer.jar", "server", "-mcversion",
                                              "1.20.1", "-loader", "0.14.21", "-downloadMinecraft"}));
  EXPECT_EQ(testing::read_file(server / "given.jar"), "fabric installer");
  EXPECT_FALSE(fs::exists(server / "fabric-installer.jar"));
  EXPECT_EQ(result->server_jar, server / "fabric-server-launch.jar");
  EXPECT_EQ(result->start_args, (std::vector<std::string>{"-jar", "fabric-server-launch.jar", "nogui"}));
  EXPECT_EQ(result->loader_version, "0.14.21");
  EXPECT_EQ(result->minecraft_version, "1.20.1");
}

TEST_F(ServerInstallTest, FabricLaunchJarFallbacks) {
  auto named = install_server(server, "1.20.1", ServerLoaderType::Fabric, std::string("0.14.0"),
                              java("touch fabric-server-0.11.2-launcher.jar"));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->server_jar, server / "fabric-server-0.11.2-launcher.jar");
  EXPECT_EQ(named->start_args[1], "fabric-server-0.11.2-launcher.jar");
  EXPECT_EQ(args()[6], "0.14.0");

  const fs::path bare = root / "bare";
  auto none = install_server(bare, "1.20.1", ServerLoaderType::Fabric, std::string(""), java("true"));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->server_jar, bare / "server.jar");
  EXPECT_EQ(none->loader_version, "");
}

TEST_F(ServerInstallTest, QuiltServerTakesTheFirstInstallerAndAStableLoader) {
  auto result = install_server(server, "1.20.1", ServerLoaderType::Quilt, std::nullopt, java("true"));
  ASSERT_TRUE(result.has_value()) << format_game_server_error(result.error());
  EXPECT_EQ(args(), (std::vector<std::string>{"-jar", "quilt-installer.jar", "install", "server", "1.20.1",
                                              "0.19.2", "--download-server"}));
  EXPECT_EQ(testing::read_file(server / "given.jar"), "quilt installer");
  EXPECT_EQ(result->server_jar, server / "quilt-server-launch.jar");
  EXPECT_EQ(result->start_args, (std::vector<std::string>{"-jar", "quilt-server-launch.jar", "nogui"}));
}

TEST_F(ServerInstallTest, FailuresCarryTheirTexts) {
  // A failed installer keeps its jar and reports the end of what it printed.
  auto failed = install_server(server, "1.20.1", ServerLoaderType::Fabric, std::string("1"),
                               java("echo '  only stdout  '\nexit 1"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(format_game_server_error(failed.error()),
            "Loader installation failed: Инсталлятор Fabric завершился с кодом 1:\nonly stdout");
  EXPECT_TRUE(fs::exists(server / "fabric-installer.jar"));

  auto noisy = install_server(server, "1.20.1", ServerLoaderType::Quilt, std::string("1"),
                              java("head -c 4999 /dev/zero | tr '\\0' a >&2\nprintf b >&2\nexit 3"));
  ASSERT_FALSE(noisy.has_value());
  const std::string text = noisy.error().text;
  EXPECT_TRUE(text.starts_with("Инсталлятор Quilt завершился с кодом 3:\n…aaa")) << text.substr(0, 80);
  EXPECT_TRUE(text.ends_with(std::string(1999, 'a') + "b"));
  EXPECT_EQ(text.size(), std::string("Инсталлятор Quilt завершился с кодом 3:\n…").size() + 2000);

  auto no_loader = install_server(server, "9.9.9", ServerLoaderType::Fabric, std::nullopt, java("true"));
  ASSERT_FALSE(no_loader.has_value());
  EXPECT_EQ(format_game_server_error(no_loader.error()), "Server not found: No Fabric loader for MC 9.9.9");

  services.serve("/v3/versions/installer", "[]");
  auto no_installer =
      install_server(server, "1.20.1", ServerLoaderType::Quilt, std::string("1"), java("true"));
  ASSERT_FALSE(no_installer.has_value());
  EXPECT_EQ(no_installer.error(), GameServerError::make(Kind::ServerNotFound, "No Quilt installer found"));

  const std::string url = services.url("/missing.jar");
  auto missing = download_to_file(url, root / "x.jar");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(format_game_server_error(missing.error()),
            "Network error: Download failed: " + url + " returned 404 Not Found");
  EXPECT_FALSE(fs::exists(root / "x.jar"));

  const fs::path blocked = root / "file";
  testing::write_file(blocked, "");
  auto not_a_folder =
      install_server(blocked / "sub", "1.20.1", ServerLoaderType::Fabric, std::nullopt, "java");
  ASSERT_FALSE(not_a_folder.has_value());
  EXPECT_EQ(not_a_folder.error().kind, Kind::Io);
}

TEST_F(ServerInstallTest, VanillaServerComesFromTheVersionRecord) {
  services.serve("/record.json",
                 json{{"downloads", {{"server", {{"url", services.url("/server.jar")}}}}}}.dump());
  services.serve("/server.jar", "server bytes");
  services.serve(
      "/mc/game/version_manifest_v2.json",
      json{{"versions", json::array({{{"id", "1.20.1"}, {"url", services.url("/record.json")}}})}}.dump());
  auto result = install_server(server, "1.20.1", ServerLoaderType::Vanilla, std::nullopt, "unused");
  ASSERT_TRUE(result.has_value()) << format_game_server_error(result.error());
  EXPECT_EQ(testing::read_file(server / "server.jar"), "server bytes");
  EXPECT_EQ(result->start_args, (std::vector<std::string>{"-jar", "server.jar", "nogui"}));
  EXPECT_FALSE(result->loader_version.has_value());
  auto unknown = install_server(server, "9.9.9", ServerLoaderType::Vanilla, std::nullopt, "unused");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(format_game_server_error(unknown.error()), "Server not found: MC version 9.9.9 not found");
}

}  // namespace
}  // namespace corvane::game
