// SPDX-License-Identifier: MIT
// Dedicated server installation against fixture loader services on
// 127.0.0.1; shell scripts stand in for Java running the loader installers.
#include "corvane/server/install.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/base/endpoints.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::server {
namespace {

namespace testing = game::testing;
using nlohmann::json;
using testing::GameServices;
using testing::TempDir;
namespace fs = std::filesystem;
using Kind = GameServerErrorKind;

class ServerInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_data_folder();
    testing::set_setting(base::endpoints::kFabricMeta, services.url("/v2"));
    testing::set_setting(base::endpoints::kQuiltMeta, services.url("/v3"));
    testing::set_setting(base::endpoints::kQuiltMaven, services.url("/repository/release"));
    testing::set_setting(base::endpoints::kFabricMaven, services.url(""));
    testing::set_setting(base::endpoints::kGameMeta, services.url(""));
    testing::set_setting(base::endpoints::kForgeFiles, services.url("/files"));
    testing::set_setting(base::endpoints::kForgeMaven, services.url("/forge"));
    testing::set_setting(base::endpoints::kNeoForgeMaven, services.url("/neo"));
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

constexpr std::string_view kForgeInstaller =
    "/forge/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";
constexpr std::string_view kPromotions = "/files/net/minecraftforge/forge/promotions_slim.json";
constexpr std::string_view kNeoForgeList = "/neo/api/maven/versions/releases/net/neoforged/neoforge";

TEST_F(ServerInstallTest, ForgeServerStartsFromItsArgumentFileOrItsJar) {
  services.serve(std::string(kPromotions),
                 json{{"promos", {{"1.20.1-recommended", "47.2.0"}, {"1.20.1-latest", "47.3.1"}}}}.dump());
  services.serve(std::string(kForgeInstaller), "forge installer");
  const std::string args_dir = "libraries/net/minecraftforge/forge/1.20.1-47.2.0";
  struct Case {
    std::string installer_writes;
    std::vector<std::string> start_args;  // empty: the installation fails with `error`
    std::string error;
  };
  const std::vector<Case> cases = {
      {"touch run.sh\nmkdir -p " + args_dir + "\ntouch " + args_dir + "/win_args.txt",
       {"@" + args_dir + "/unix_args.txt", "nogui"},
       ""},
      {"touch run.bat", {}, "Forge installed but args file not found at {}/" + args_dir + "/unix_args.txt"},
      {"touch forge-1.20.1-47.2.0-server.jar forge-1.20.1-47.2.0.jar",
       {"-jar", "forge-1.20.1-47.2.0.jar", "nogui"},
       ""},
      {"touch forge-installer-copy.jar forgeserver.jar", {"-jar", "forgeserver.jar", "nogui"}, ""},
      {"true", {}, "Forge server jar not found after installation. Check the installer log."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path folder = root / ("forge" + std::to_string(n++));
    server = folder;
    auto result = install_server(folder, "1.20.1", ServerLoaderType::Forge, std::nullopt,
                                 java("touch forge-installer.jar.log\n" + c.installer_writes));
    EXPECT_EQ(args(), (std::vector<std::string>{"-jar", "forge-installer.jar", "--installServer"}));
    EXPECT_EQ(testing::read_file(folder / "given.jar"), "forge installer");
    // The installer and its log go before the result is looked at.
    EXPECT_FALSE(fs::exists(folder / "forge-installer.jar"));
    EXPECT_FALSE(fs::exists(folder / "forge-installer.jar.log"));
    if (c.start_args.empty()) {
      ASSERT_FALSE(result.has_value()) << c.installer_writes;
      EXPECT_EQ(result.error(),
                GameServerError::make(Kind::Config, fmt::format(fmt::runtime(c.error), folder.string())));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << format_game_server_error(result.error());
    EXPECT_EQ(result->start_args, c.start_args) << c.installer_writes;
    EXPECT_EQ(result->server_jar,
              c.start_args[0] == "-jar" ? folder / c.start_args[1] : folder / "libraries");
    EXPECT_EQ(result->loader, ServerLoaderType::Forge);
    EXPECT_EQ(result->loader_version, "47.2.0");
  }
}

TEST_F(ServerInstallTest, ForgeVersionFollowsThePromotions) {
  struct Case {
    json promos;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"1.20.1-latest", "47.3.1"}}, "47.3.1"},
      {{{"1.20.1-recommended", "47.2.0"}, {"1.20.1-latest", "47.3.1"}}, "47.2.0"},
      {{{"1.20.1-recommended", 47}, {"1.20.1-latest", "47.3.1"}}, std::nullopt},
      {{{"1.19-latest", "45.0.0"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    services.serve(std::string(kPromotions), json{{"promos", c.promos}}.dump());
    auto found = find_forge_version("1.20.1");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, c.expected) << c.promos.dump();
  }
  services.serve(std::string(kPromotions), "{\"promos\": []}");
  EXPECT_EQ(find_forge_version("1.20.1").error(),
            GameServerError::make(Kind::Config, "Invalid Forge promotions"));
  services.serve(std::string(kPromotions), "not json");
  EXPECT_EQ(find_forge_version("1.20.1").error().kind, Kind::Network);
  // Nothing promoted: no installer is fetched.
  services.serve(std::string(kPromotions), json{{"promos", json::object()}}.dump());
  auto none = install_server(server, "1.20.1", ServerLoaderType::Forge, std::nullopt, java("true"));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(format_game_server_error(none.error()), "Server not found: No Forge for MC 1.20.1");
  EXPECT_EQ(services.count(kForgeInstaller), 0u);
}

TEST_F(ServerInstallTest, NeoForgeVersionIsTheHighestOfItsGameVersion) {
  struct Case {
    std::string game_version;
    json versions;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"1.20.1", {"20.1.2", "20.10.1", 7, "20.1.5", "20.2.1"}, "20.1.5"},
      {"1.21", {"21.0.1", "21.0.0-beta", "21.1.3"}, "21.0.1"},
      {"1.21", {"21.0.0-beta", "21.0"}, "21.0"},
      {"1.21", {"21.0", "21.0.0-beta"}, "21.0.0-beta"},
      {"24w14a", {"24.0.1"}, std::nullopt},
      {"1.22", {"21.0.1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    services.serve(std::string(kNeoForgeList), json{{"versions", c.versions}}.dump());
    auto found = find_neoforge_version(c.game_version);
    ASSERT_TRUE(found.has_value()) << c.game_version;
    EXPECT_EQ(*found, c.expected) << c.versions.dump();
  }
  services.serve(std::string(kNeoForgeList), json{{"versions", "21.0.1"}}.dump());
  EXPECT_EQ(find_neoforge_version("1.21").error(),
            GameServerError::make(Kind::Config, "Invalid NeoForge versions"));
  services.serve(std::string(kNeoForgeList), json{{"versions", json::array({"24.0.1"})}}.dump());
  auto snapshot = install_server(server, "24w14a", ServerLoaderType::NeoForge, std::nullopt, java("true"));
  ASSERT_FALSE(snapshot.has_value());
  EXPECT_EQ(format_game_server_error(snapshot.error()), "Server not found: No NeoForge for MC 24w14a");
  EXPECT_FALSE(fs::exists(server / "args.txt"));
}

TEST_F(ServerInstallTest, NeoForgeServerStartsFromItsArgumentFileUnchecked) {
  services.serve(std::string(kNeoForgeList), json{{"versions", {"21.1.77", "21.1.80"}}}.dump());
  services.serve("/neo/releases/net/neoforged/neoforge/21.1.80/neoforge-21.1.80-installer.jar",
                 "neo installer");
  auto result = install_server(server, "1.21.1", ServerLoaderType::NeoForge, std::nullopt,
                               java("touch neoforge-installer.jar.log"));
  ASSERT_TRUE(result.has_value()) << format_game_server_error(result.error());
  EXPECT_EQ(args(), (std::vector<std::string>{"-jar", "neoforge-installer.jar", "--installServer"}));
  EXPECT_EQ(testing::read_file(server / "given.jar"), "neo installer");
  EXPECT_FALSE(fs::exists(server / "neoforge-installer.jar"));
  EXPECT_FALSE(fs::exists(server / "neoforge-installer.jar.log"));
  EXPECT_EQ(result->server_jar, server / "libraries");
  EXPECT_EQ(result->start_args,
            (std::vector<std::string>{"@libraries/net/neoforged/neoforge/21.1.80/unix_args.txt", "nogui"}));
  EXPECT_EQ(result->loader_version, "21.1.80");

  // A failed installer keeps its jar and its log.
  auto failed = install_server(server, "1.21.1", ServerLoaderType::NeoForge, std::string("21.1.80"),
                               java("touch neoforge-installer.jar.log\nexit 2"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(format_game_server_error(failed.error()),
            "Loader installation failed: Инсталлятор NeoForge завершился с кодом 2");
  EXPECT_TRUE(fs::exists(server / "neoforge-installer.jar"));
  EXPECT_TRUE(fs::exists(server / "neoforge-installer.jar.log"));
}

}  // namespace
}  // namespace corvane::server
