// SPDX-License-Identifier: MIT
// Installs Fabric, Quilt, Forge (modern and legacy) and NeoForge into
// temporary instances from a loader and Maven fixture on 127.0.0.1; the Forge
// and NeoForge installers are a real jar compiled in the test.
#include "corvane/game/loader_install.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/game/forge_install.hpp"
#include "corvane/game/installer_run.hpp"
#include "corvane/game/loader_libraries.hpp"
#include "corvane/testing/loader_fixture.hpp"

namespace corvane::game::testing {
namespace {

using base::rt::CancellationToken;
using nlohmann::json;

class LoaderInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_data_folder();
    exec_sql("DELETE FROM java_installations;");
    point_loader_endpoints_at(services);
    ::unsetenv("CORVANE_FAKE_INSTALLER");
  }
  void TearDown() override { ::unsetenv("CORVANE_FAKE_INSTALLER"); }

  fs::path make_instance(const std::string& id) {
    const fs::path dir = base::instances_dir() / id;
    fs::create_directories(dir);
    return dir;
  }

  // Serves a body under a path and answers the entry a version record gives it.
  json served_artifact(const std::string& path, const std::string& body, const std::string& prefix) {
    services.serve(prefix + "/" + path, body);
    return {{"path", path},
            {"url", services.url(prefix + "/" + path)},
            {"sha1", sha1_of(body)},
            {"size", body.size()}};
  }

  // Serves an installer jar and its published checksum.
  void serve_installer(const std::string& path, const std::string& jar) {
    services.serve(path, jar);
    services.serve(path + ".sha1", sha1_of(jar) + "\n");
  }

  // The vanilla game files a Forge client installer patches, already shared.
  void share_vanilla(const std::string& version) {
    const json record = {{"id", version},
                         {"type", "release"},
                         {"mainClass", "net.minecraft.client.main.Main"},
                         {"libraries", json::array({{{"name", "org.lwjgl:lwjgl:3.3.1"},
                                                     {"downloads",
                                                      {{"artifact",
                                                        {{"path", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"},
                                                         {"url", "http://unused.invalid/x"},
                                                         {"sha1", ""},
                                                         {"size", 0}}}}}}})}};
    write_file(*base::version_json_path(version), record.dump());
    write_file(*base::version_jar_path(version), "vanilla client");
    write_file(base::libraries_dir() / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl");
  }

  GameServices services;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  LoaderInstaller installer = quick_installer(sink);
};

TEST_F(LoaderInstallTest, FabricProfileAndLibrariesLandAndHostileCoordinatesAreLeftOut) {
  const fs::path dir = make_instance("fab");
  services.serve("/fabric-maven/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar", "loader");
  services.serve("/libs/org/ow2/asm/asm/9.6/asm-9.6.jar", "asm");
  const json profile = {
      {"id", "fabric-loader-0.15.11-1.20.1"},
      {"inheritsFrom", "1.20.1"},
      {"arguments", {{"game", json::array()}}},
      {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
      {"libraries", json::array({{{"name", "net.fabricmc:fabric-loader:0.15.11"},
                                  {"url", services.url("/fabric-maven///")}},
                                 {{"name", "org.ow2.asm:asm:9.6"}, {"url", services.url("/libs")}},
                                 {{"name", "evil:two-parts"}, {"url", services.url("/libs/")}},
                                 {{"name", "org.evil:..:1"}, {"url", services.url("/libs/")}}})}};
  services.serve("/fabric/v2/versions/loader/1.20.1/0.15.11/profile/json", profile.dump());
  services.serve("/fabric/v2/versions/loader/1.20.1",
                 json::array({{{"loader", {{"version", "0.16.0-beta.1"}}}},
                              {{"loader", {{"version", "0.15.11"}, {"stable", true}}}}})
                     .dump());

  base::log::Capture capture;
  // An empty version counts as none: the newest stable one is taken.
  auto launch = install_loader("fab", "1.20.1", db::LoaderType::Fabric, std::string(), false, installer,
                               CancellationToken());
  ASSERT_TRUE(launch) << launch.error().display();
  EXPECT_EQ(*launch, dir / "fabric-server-launch.jar");
  EXPECT_FALSE(fs::exists(*launch));

  const json stored = json::parse(read_file(dir / "fabric-profile.json"));
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored["mainClass"], profile["mainClass"]);
  EXPECT_EQ(stored["libraries"].size(), 4u);
  EXPECT_TRUE(read_file(dir / "fabric-profile.json").starts_with("{\n  \"id\": "));
  EXPECT_EQ(read_file(base::libraries_dir() / "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar"),
            "loader");
  EXPECT_EQ(read_file(base::libraries_dir() / "org/ow2/asm/asm/9.6/asm-9.6.jar"), "asm");
  EXPECT_TRUE(capture.any_contains("Unsafe Maven coordinate rejected (possible traversal): org.evil:..:1"));
  EXPECT_EQ(sink->messages(),
            (std::vector<std::string>{"fab: Библиотеки Fabric (0/2)...", "fab: Библиотеки Fabric (2/2)..."}));

  // A second install finds every library present and fetches none again.
  services.forget_requests();
  ASSERT_TRUE(install_loader("fab", "1.20.1", db::LoaderType::Fabric, "0.15.11", true, installer,
                             CancellationToken()));
  EXPECT_EQ(services.count("/libs/org/ow2/asm/asm/9.6/asm-9.6.jar"), 0u);
}

TEST_F(LoaderInstallTest, CancelledTokenStopsEveryLoaderBeforeAnyRequest) {
  make_instance("c");
  CancellationToken token;
  token.cancel();
  for (auto loader : {db::LoaderType::Vanilla, db::LoaderType::Forge, db::LoaderType::NeoForge,
                      db::LoaderType::Fabric, db::LoaderType::Quilt}) {
    auto outcome = install_loader("c", "1.20.1", loader, std::nullopt, false, installer, token);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code(), "CANCELLED");
  }
  EXPECT_EQ(services.count("/fabric/v2/versions/loader/1.20.1"), 0u);
  EXPECT_TRUE(fs::is_empty(base::instances_dir() / "c"));

  auto vanilla = install_loader("c", "1.20.1", db::LoaderType::Vanilla, std::nullopt, true, installer,
                                CancellationToken());
  EXPECT_EQ(vanilla.value(), base::instances_dir() / "c" / "server.jar");
  EXPECT_EQ(install_loader("../x", "1.20.1", db::LoaderType::Vanilla, std::nullopt, false, installer,
                           CancellationToken())
                .error()
                .code(),
            "INVALID_CONFIG");
}

TEST_F(LoaderInstallTest, ModernForgeClientRunsTheInstallerAndFetchesItsLibraries) {
  const fs::path dir = make_instance("forge");
  share_vanilla("1.20.1");
  const json fmlcore = served_artifact("net/minecraftforge/fmlcore/1.20.1-47.2.0/fmlcore-1.20.1-47.2.0.jar",
                                       "fmlcore", "/forge-maven");
  const json version = {{"id", "1.20.1-forge-47.2.0"},
                        {"inheritsFrom", "1.20.1"},
                        {"type", "release"},
                        {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
                        {"libraries", json::array({{{"name", "net.minecraftforge:fmlcore:1.20.1-47.2.0"},
                                                    {"downloads", {{"artifact", fmlcore}}}}})}};
  services.serve("/forge-maven/net/minecraftforge/eventbus/6.0.5/eventbus-6.0.5.jar", "eventbus");
  const json install_profile = {
      {"spec", 1},
      {"libraries",
       json::array({{{"name", "net.minecraftforge:eventbus:6.0.5"}},
                    {{"name", "evil:lib:1"},
                     {"downloads", {{"artifact", {{"path", "../../escape.jar"}, {"url", ""}}}}}}})}};
  serve_installer("/forge-maven/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar",
                  installer_jar("1.20.1-forge-47.2.0", install_profile.dump(), version.dump()));

  auto launch = install_loader("forge", "1.20.1", db::LoaderType::Forge, "47.2.0", false, installer,
                               CancellationToken());
  ASSERT_TRUE(launch) << launch.error().display();
  EXPECT_EQ(*launch, dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.jar");
  EXPECT_EQ(read_file(dir / "forge-profile.json"),
            "{\n  \"forge_version\": \"47.2.0\",\n  \"forge_version_id\": \"1.20.1-forge-47.2.0\",\n"
            "  \"full_version\": \"1.20.1-47.2.0\",\n  \"minecraft_version\": \"1.20.1\"\n}");
  // The installer found the vanilla files and the launcher profile it patches with.
  EXPECT_EQ(read_file(dir / "versions/1.20.1/1.20.1.jar"), "vanilla client");
  EXPECT_EQ(read_file(dir / "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"), "lwjgl");
  EXPECT_EQ(read_file(dir / "installed.txt"), "--installClient " + dir.string());
  EXPECT_EQ(read_file(dir / "libraries/net/minecraftforge/eventbus/6.0.5/eventbus-6.0.5.jar"), "eventbus");
  EXPECT_EQ(read_file(dir / "libraries" / fmlcore["path"].get<std::string>()), "fmlcore");
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.jar"));
  for (const char* gone :
       {"forge-installer.jar", "forge-installer.jar.log", "launcher_profiles.json", "run.sh"}) {
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  }
  const auto messages = sink->messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "forge: Forge: Downloading libraries"), 1);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "forge: Forge: Патчинг клиента..."), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "forge: Запуск Forge installer..."), messages.end());
}

TEST_F(LoaderInstallTest, ForgeServerGetsNoguiInItsRunScripts) {
  const fs::path dir = make_instance("fsrv");
  serve_installer("/forge-maven/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar",
                  installer_jar("unused", "{}", "{}"));
  auto launch =
      install_loader("fsrv", "1.20.1", db::LoaderType::Forge, "47.2.0", true, installer, CancellationToken());
  ASSERT_TRUE(launch) << launch.error().display();
  EXPECT_EQ(*launch, dir / "libraries");
  EXPECT_EQ(read_file(dir / "run.sh"), "#!/bin/sh\njava @user_jvm_args.txt @libraries/args.txt \"$@\" nogui");
  EXPECT_EQ(read_file(dir / "run.bat"), "@echo off\r\njava @user_jvm_args.txt %* nogui\r\npause\r\n");
  EXPECT_FALSE(fs::exists(dir / "forge-installer.jar"));
  EXPECT_FALSE(fs::exists(dir / "forge-profile.json"));
}

TEST_F(LoaderInstallTest, NeoForgeClientRecordsItsVersionAndRefusesAForeignVersion) {
  const fs::path dir = make_instance("neo");
  const json library =
      served_artifact("net/neoforged/bus/8.0.1/bus-8.0.1.jar", "bus", "/neoforge-maven/releases");
  const json version = {
      {"id", "neoforge-21.1.77"},
      {"type", "release"},
      {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
      {"libraries",
       json::array({{{"name", "net.neoforged:bus:8.0.1"}, {"downloads", {{"artifact", library}}}}})}};
  serve_installer("/neoforge-maven/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar",
                  installer_jar("neoforge-21.1.77", version.dump(), version.dump()));

  auto launch = install_loader("neo", "1.21.1", db::LoaderType::NeoForge, "21.1.77", false, installer,
                               CancellationToken());
  ASSERT_TRUE(launch) << launch.error().display();
  EXPECT_EQ(*launch, dir / "neoforge-21.1.77.jar");
  EXPECT_EQ(
      read_file(dir / "neoforge-profile.json"),
      "{\n  \"id\": \"neoforge-21.1.77\",\n  \"minecraftVersion\": \"1.21.1\",\n  \"type\": \"neoforge\"\n}");
  EXPECT_EQ(read_file(dir / "libraries/net/neoforged/bus/8.0.1/bus-8.0.1.jar"), "bus");

  services.forget_requests();
  auto foreign = install_loader("neo", "1.21.1", db::LoaderType::NeoForge, "21.10.2", false, installer,
                                CancellationToken());
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(services.count(
                "/neoforge-maven/releases/net/neoforged/neoforge/21.10.2/neoforge-21.10.2-installer.jar"),
            0u);
}

TEST_F(LoaderInstallTest, LegacyForgeIsLaidOutWithoutRunningTheInstaller) {
  const fs::path dir = make_instance("old");
  services.serve("/libraries/com/mojang/realms/1.3.5/realms-1.3.5.jar", "realms");
  services.serve("/forge-maven/org/scala-lang/scala-library/2.11.1/scala-library-2.11.1.jar", "scala");
  const json profile = {
      {"install",
       {{"path", "net.minecraftforge:forge:1.7.10-10.13.4.1614"}, {"filePath", "forge-universal.jar"}}},
      {"versionInfo",
       {{"mainClass", "net.minecraft.launchwrapper.Launch"},
        {"minecraftArguments", "--username ${auth_player_name}"},
        {"libraries", json::array({{{"name", "net.minecraftforge:forge:1.7.10-10.13.4.1614"}},
                                   {{"name", "com.mojang:realms:1.3.5"}},
                                   {{"name", "org.scala-lang:scala-library:2.11.1"},
                                    {"url", "http://forge-files.invalid/maven"}},
                                   {{"name", "lzma:lzma:0.0.1"}, {"clientreq", false}},
                                   {{"name", "bad-name"}}})}}}};
  TempDir work;
  write_file(work / "i.jar",
             make_jar({{"install_profile.json", profile.dump()}, {"forge-universal.jar", "universal"}}));
  add_jar_entries(work / "i.jar", {{"padding.bin", random_bytes(1'000'000)}});
  serve_installer(
      "/forge-maven/net/minecraftforge/forge/1.7.10-10.13.4.1614/forge-1.7.10-10.13.4.1614-installer.jar",
      read_file(work / "i.jar"));

  auto launch = install_loader("old", "1.7.10", db::LoaderType::Forge, "10.13.4.1614", false, installer,
                               CancellationToken());
  ASSERT_TRUE(launch) << launch.error().display();
  const fs::path universal =
      dir / "libraries/net/minecraftforge/forge/1.7.10-10.13.4.1614/forge-1.7.10-10.13.4.1614.jar";
  EXPECT_EQ(*launch, universal);
  EXPECT_EQ(read_file(universal), "universal");
  EXPECT_EQ(read_file(dir / "libraries/com/mojang/realms/1.3.5/realms-1.3.5.jar"), "realms");
  EXPECT_EQ(read_file(dir / "libraries/org/scala-lang/scala-library/2.11.1/scala-library-2.11.1.jar"),
            "scala");
  const json record =
      json::parse(read_file(dir / "versions/1.7.10-forge-10.13.4.1614/1.7.10-forge-10.13.4.1614.json"));
  EXPECT_EQ(record["inheritsFrom"], "1.7.10");
  EXPECT_EQ(record["type"], "release");
  EXPECT_EQ(record["libraries"].size(), 3u);
  EXPECT_EQ(record["libraries"][0]["downloads"]["artifact"]["url"], "");
  EXPECT_EQ(json::parse(read_file(dir / "forge-profile.json"))["legacy"], true);
  EXPECT_FALSE(fs::exists(dir / "forge-installer.jar"));
}

TEST_F(LoaderInstallTest, InstallerFailureCancellationAndTimeLimit) {
  const fs::path dir = make_instance("run");
  serve_installer("/neo.jar", installer_jar("x", "{}", "{}"));
  InstallerRunRequest request;
  request.installer_url = services.url("/neo.jar");
  request.args = {"--installServer"};
  request.label = "Forge";
  request.installer_file_name = "forge-installer.jar";
  request.game_version = "1.20.1";

  ::setenv("CORVANE_FAKE_INSTALLER", "fail", 1);
  auto failed = run_loader_installer("run", request, installer, CancellationToken());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "ARCHIVE_ERROR");
  std::string lines;
  for (int i = 41; i <= 100; ++i) lines += fmt::format("line {}\n", i);
  EXPECT_EQ(failed.error().text, "Forge installation failed (exit code: 1):\nStdout (tail): " + lines +
                                     "\nStderr (tail): Processor failed\n");
  EXPECT_TRUE(fs::exists(dir / "forge-installer.jar")) << "a failed run keeps the jar";

  ::setenv("CORVANE_FAKE_INSTALLER", "hang", 1);
  request.installer_downloaded = true;
  CancellationToken token;
  base::rt::run_after(std::chrono::milliseconds(300), [token] { token.cancel(); });
  auto cancelled = run_loader_installer("run", request, installer, token);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().code(), "CANCELLED");

  auto timed_out =
      run_loader_installer("run", request, installer, CancellationToken(), std::chrono::seconds(1));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().display(), "Download failed: Forge installer timed out after 1 seconds");
}

}  // namespace
}  // namespace corvane::game::testing
