// SPDX-License-Identifier: MIT
// Forge and NeoForge clients started from what their installers leave in an
// instance: a version record that inherits from the game's, its libraries in
// the instance, and the profile file naming the version.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "corvane/base/paths.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "launch_host.hpp"

namespace corvane::instances {
namespace {

using namespace testing;
using nlohmann::json;
using Args = std::vector<std::string>;

// Stands in for a module-based loader's bootstrap: it must come from the
// module path, next to the other modules there.
constexpr std::string_view kBootSource = R"(
package boot;
public class Boot {
  public static void main(String[] args) throws Exception {
    System.out.println("module " + Boot.class.getModule().getName());
    System.out.println("modlib " + ModuleLayer.boot().findModule("modlib").isPresent());
    System.out.println("libraryDirectory " + System.getProperty("libraryDirectory"));
    System.out.println("ignoreList " + System.getProperty("ignoreList"));
    System.out.println("args " + String.join(" ", args));
    Thread.sleep(800);
  }
}
)";

constexpr std::string_view kModLibSource = "package modlib; public class Lib {}";

// Stands in for LaunchWrapper: the game JAR on the classpath, the natives
// folder and the legacy resources are what an old game needs.
constexpr std::string_view kLaunchWrapperSource = R"(
package net.minecraft.launchwrapper;
import java.nio.file.*;
public class Launch {
  public static void main(String[] args) throws Exception {
    System.out.println("natives " + System.getProperty("java.library.path"));
    System.out.println("game jar " + (Launch.class.getResource("/game-marker.txt") != null));
    System.out.println("sound " + Files.readString(Paths.get("resources/sound/step/grass1.ogg")));
    System.out.println("args " + String.join(" ", args));
    Thread.sleep(800);
  }
}
)";

constexpr std::string_view kLwjglNatives =
    "org/lwjgl/lwjgl/lwjgl-platform/2.9.0/lwjgl-platform-2.9.0-natives-linux.jar";

json artifact(const std::string& path, const std::string& content) {
  return {{"path", path}, {"url", ""}, {"sha1", game::testing::sha1_of(content)}, {"size", content.size()}};
}

json library(const std::string& name, const std::string& path, const std::string& content) {
  return {{"name", name}, {"downloads", {{"artifact", artifact(path, content)}}}};
}

// The argument `offset` places after the first `flag`.
std::optional<std::string> value_after(const Args& args, std::string_view flag, std::ptrdiff_t offset = 1) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (args.end() - it <= offset) return std::nullopt;
  return *(it + offset);
}

bool has(const Args& args, std::string_view arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

class LoaderLaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    outside_dir();
    work_ = new TempDir();
    build_jar(work_->path() / "boot", "Boot", kBootSource, work_->path() / "boot.jar", "boot.Boot");
    build_jar(work_->path() / "modlib", "Lib", kModLibSource, work_->path() / "modlib.jar", "modlib.Lib");
    build_jar(work_->path() / "launch", "Launch", kLaunchWrapperSource, work_->path() / "launchwrapper.jar",
              "net.minecraft.launchwrapper.Launch");
    publish_game_versions();
  }
  static void TearDownTestSuite() { delete work_; }

  void SetUp() override {
    reset_instances();
    host_ = std::make_shared<LaunchHost>();
  }

  // The game versions the loaders inherit from, as the game's installation
  // leaves them in the shared folders: a modern one, and an old one whose
  // asset index maps its sounds into the game folder's `resources`.
  static void publish_game_versions() {
    const json modern = {{"id", "1.20.1"},
                         {"type", "release"},
                         {"mainClass", "Game"},
                         {"libraries", json::array()},
                         {"arguments",
                          {{"game",
                            {"--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir",
                             "${game_directory}", "--accessToken", "${auth_access_token}"}},
                           {"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}}}}};
    write_file(*base::version_json_path("1.20.1"), modern.dump());
    write_file(*base::version_jar_path("1.20.1"),
               game::testing::make_jar({{"vanilla-marker.txt", "1.20.1"}}));

    const std::string natives =
        game::testing::make_jar({{"liblwjgl.so", "linux native"}, {"META-INF/x", "x"}});
    write_file(base::libraries_dir() / kLwjglNatives, natives);
    const json old = {
        {"id", "1.5.2"},
        {"type", "release"},
        {"mainClass", "net.minecraft.client.Minecraft"},
        {"assets", "pre-1.6"},
        {"minecraftArguments", "${auth_player_name} ${auth_session} --gameDir ${game_directory}"},
        {"libraries",
         {{{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.0"},
           {"natives", {{"linux", "natives-linux"}}},
           {"extract", {{"exclude", {"META-INF/"}}}},
           {"downloads",
            {{"classifiers", {{"natives-linux", artifact(std::string(kLwjglNatives), natives)}}}}}}}}};
    write_file(*base::version_json_path("1.5.2"), old.dump());
    write_file(*base::version_jar_path("1.5.2"), game::testing::make_jar({{"game-marker.txt", "1.5.2"}}));

    const std::string sound = "grass";
    const std::string hash = game::testing::sha1_of(sound);
    write_file(base::assets_dir() / "objects" / hash.substr(0, 2) / hash, sound);
    write_file(base::assets_dir() / "indexes" / "pre-1.6.json",
               json{{"map_to_resources", true},
                    {"objects", {{"sound/step/grass1.ogg", {{"hash", hash}, {"size", sound.size()}}}}}}
                   .dump());
  }

  static fs::path add_instance(const std::string& id, const std::string& loader, const std::string& version,
                               const std::string& loader_version = "") {
    const fs::path dir = *base::instance_dir(id);
    fs::create_directories(dir);
    insert_row(
        id, dir.string(), "client",
        fmt::format("loader = '{}', version = '{}', java_path = '{}', loader_version = {}", loader, version,
                    (kJdk / "java").string(), loader_version.empty() ? "NULL" : "'" + loader_version + "'"));
    return dir;
  }

  // A library the installer fetched into the instance's own libraries folder.
  static json instance_library(const fs::path& dir, const std::string& name, const std::string& path,
                               const fs::path& jar) {
    const std::string content = read_file(jar);
    write_file(dir / "libraries" / path, content);
    return library(name, path, content);
  }

  static void write_version(const fs::path& dir, const json& record) {
    const std::string id = record["id"];
    write_file(dir / "versions" / id / (id + ".json"), record.dump());
  }

  // A modern Forge version record: bootstrap on the module path, no game JAR.
  static json modern_forge_record(const std::string& id) {
    return {{"id", id},
            {"inheritsFrom", "1.20.1"},
            {"type", "release"},
            {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
            {"libraries", json::array()},
            {"arguments",
             {{"game", {"--launchTarget", "forgeclient"}},
              {"jvm",
               {"-DignoreList=client-extra,${version_name}.jar", "-DlibraryDirectory=${library_directory}",
                "-p", "${library_directory}/cpw/boot.jar", "--add-modules", "ALL-MODULE-PATH"}}}}};
  }

  base::Result<platform::ProcessSpec> command_of(const std::string& id) {
    auto instance = read_instance_by_id(id);
    if (!instance) return std::unexpected(std::move(instance.error()));
    return build_launch_command(*instance, kJdk / "java", *host_, *host_);
  }

  // Starts the instance and waits until it has ended; what it printed.
  std::string run_to_end(const std::string& id) {
    auto started = launch_instance(id, host_->roles(), children_, test_launch_options());
    EXPECT_TRUE(started.has_value()) << started.error().display();
    EXPECT_TRUE(host_->wait_status(id, "stopped"));
    return read_file(*base::instance_dir(id) / "logs" / "latest-stdout.log");
  }

  static inline TempDir* work_ = nullptr;
  static inline ChildRegistry children_;
  std::shared_ptr<LaunchHost> host_;
};

TEST_F(LoaderLaunchTest, NeoForgeStartsOnTheModulePathFromItsProfile) {
  const fs::path dir = add_instance("nf", "neoforge", "1.20.1");
  const std::string id = "neoforge-20.1.9";
  write_file(dir / "neoforge-profile.json",
             json{{"id", id}, {"minecraftVersion", "1.20.1"}, {"type", "neoforge"}}.dump(2));
  const std::string boot_path = "org/example/boot/1.0/boot-1.0.jar";
  const std::string lib_path = "org/example/modlib/1.0/modlib-1.0.jar";
  write_version(
      dir,
      {{"id", id},
       {"inheritsFrom", "1.20.1"},
       {"type", "release"},
       {"mainClass", "boot.Boot"},
       {"libraries",
        {instance_library(dir, "org.example:boot:1.0", boot_path, work_->path() / "boot.jar"),
         instance_library(dir, "org.example:modlib:1.0", lib_path, work_->path() / "modlib.jar")}},
       {"arguments",
        {{"game", {"--fml.neoForgeVersion", "20.1.9", "--launchTarget", "forgeclient"}},
         {"jvm",
          {"-DignoreList=client-extra,${version_name}.jar", "-DlibraryDirectory=${library_directory}", "-p",
           "${library_directory}/" + boot_path + "${classpath_separator}${library_directory}/" + lib_path +
               "${classpath_separator}${library_directory}/net/minecraft/client/1.20.1/"
               "client-1.20.1-srg.jar",
           "--add-modules", "ALL-MODULE-PATH", "--add-opens", "java.base/java.util.jar=boot"}}}}});

  base::log::Capture capture;
  auto command = command_of("nf");
  ASSERT_TRUE(command) << command.error().display();
  const Args& args = command->args;
  const std::string libraries = (dir / "libraries").string();
  EXPECT_TRUE(has(args, "-DlibraryDirectory=" + libraries));
  EXPECT_FALSE(has(args, "-DlibraryDirectory=${library_directory}"));
  EXPECT_TRUE(has(args, "--add-opens=java.base/sun.security.util=ALL-UNNAMED"));
  // The game's own client JAR stays off the module path and the classpath.
  EXPECT_EQ(value_after(args, "-p"), libraries + "/" + boot_path + ":" + libraries + "/" + lib_path);
  EXPECT_EQ(value_after(args, "-cp"), libraries + "/" + boot_path + ":" + libraries + "/" + lib_path);
  EXPECT_EQ(value_after(args, "--add-opens"), "java.base/java.util.jar=boot");
  EXPECT_EQ(std::count(args.begin(), args.end(), "-cp"), 1);
  EXPECT_EQ(value_after(args, "-cp", 2), "boot.Boot");
  EXPECT_EQ(value_after(args, "--version"), id);
  EXPECT_TRUE(logged(capture, "Inherits from: Some(\"1.20.1\")"));
  EXPECT_TRUE(logged(capture, "Filtering out Minecraft JAR from module-path"));

  const std::string out = run_to_end("nf");
  EXPECT_NE(out.find("module boot\n"), std::string::npos) << out;
  EXPECT_NE(out.find("modlib true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("libraryDirectory " + libraries + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ignoreList client-extra,${version_name}.jar\n"), std::string::npos) << out;
  EXPECT_NE(out.find("--version " + id + " --gameDir " + dir.string()), std::string::npos) << out;
  EXPECT_NE(out.find("--launchTarget forgeclient"), std::string::npos) << out;
  EXPECT_FALSE(host_->find("live-crash-event", "crash"));
}

TEST_F(LoaderLaunchTest, LaunchWrapperForgeRunsLikeTheOldGameItWraps) {
  const fs::path dir = add_instance("lf", "forge", "1.5.2", "7.8.1.738");
  // Old installers spell the folder "Forge": the installation's profile names it.
  const std::string id = "1.5.2-Forge7.8.1.738";
  write_version(dir, {{"id", id},
                      {"inheritsFrom", "1.5.2"},
                      {"type", "release"},
                      {"mainClass", "net.minecraft.launchwrapper.Launch"},
                      {"minecraftArguments",
                       "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
                       "--assetsDir ${game_assets} --tweakClass cpw.mods.fml.common.launcher.FMLTweaker"},
                      {"libraries",
                       {instance_library(dir, "net.minecraft:launchwrapper:1.12",
                                         "net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar",
                                         work_->path() / "launchwrapper.jar")}}});
  write_file(dir / "forge-profile.json", json{{"forge_version", "7.8.1.738"},
                                              {"forge_version_id", id},
                                              {"full_version", "1.5.2-7.8.1.738"},
                                              {"legacy", true},
                                              {"minecraft_version", "1.5.2"}}
                                             .dump(2));
  base::log::Capture capture;
  const std::string out = run_to_end("lf");
  EXPECT_TRUE(logged(capture, "Found forge_version_id in profile: " + id));
  EXPECT_NE(out.find("natives " + (dir / "natives").string() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("game jar true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sound grass\n"), std::string::npos) << out;
  EXPECT_NE(out.find("--version " + id), std::string::npos) << out;
  // Already the first start points the game at the resources it fills.
  EXPECT_NE(out.find("--assetsDir " + (dir / "resources").string()), std::string::npos) << out;
  EXPECT_NE(out.find("--tweakClass cpw.mods.fml.common.launcher.FMLTweaker"), std::string::npos) << out;
  EXPECT_EQ(read_file(dir / "natives" / "liblwjgl.so"), "linux native");
  EXPECT_FALSE(fs::exists(dir / "natives" / "META-INF"));

  auto command = command_of("lf");
  ASSERT_TRUE(command) << command.error().display();
  EXPECT_FALSE(has(command->args, "--add-opens=java.base/java.lang=ALL-UNNAMED"));
  EXPECT_FALSE(std::ranges::any_of(command->args,
                                   [](const std::string& a) { return a.starts_with("-DlibraryDirectory"); }));
}

// Which Forge version a launch takes, and the plain game when there is none.
TEST_F(LoaderLaunchTest, ForgeVersionChoice) {
  struct Case {
    std::string name;
    std::vector<std::string> version_folders;
    std::vector<std::string> plain_files;
    std::string profile;  // forge-profile.json, when not empty
    std::string loader_version;
    std::string chosen;  // the version the game is started as
  };
  const std::vector<Case> cases{
      {"exact loader version",
       {"1.20.1-forge-47.1.0", "1.20.1-forge-47.2.0"},
       {},
       "",
       "47.2.0",
       "1.20.1-forge-47.2.0"},
      {"game version alone, never NeoForge",
       {"1.20.1-neoforge-47.1.99", "1.20.1-forge-47.1.0"},
       {},
       "",
       "47.3.0",
       "1.20.1-forge-47.1.0"},
      {"profile when no folder matches",
       {"1.20.1-Forge-47.1.0"},
       {"1.20.1-forge-47.2.0"},
       R"({"forge_version_id":"1.20.1-Forge-47.1.0"})",
       "47.2.0",
       "1.20.1-Forge-47.1.0"},
      {"profile id that is no text", {}, {}, R"({"forge_version_id":47})", "47.2.0", "1.20.1"},
      {"profile that is no JSON", {}, {}, "forge_version_id=1", "", "1.20.1"},
      {"nothing at all", {}, {}, "", "47.2.0", "1.20.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_instances();
    const fs::path dir = add_instance("f", "forge", "1.20.1", c.loader_version);
    for (const auto& folder : c.version_folders) write_version(dir, modern_forge_record(folder));
    for (const auto& file : c.plain_files) write_file(dir / "versions" / file, "not a folder");
    if (!c.profile.empty()) write_file(dir / "forge-profile.json", c.profile);
    base::log::Capture capture;
    auto command = command_of("f");
    ASSERT_TRUE(command) << command.error().display();
    const Args& args = command->args;
    EXPECT_EQ(value_after(args, "--version"), c.chosen);
    const bool vanilla = c.chosen == "1.20.1";
    EXPECT_EQ(logged(capture, "Falling back to vanilla - Forge installation may have failed."), vanilla);
    EXPECT_EQ(has(args, "--add-opens=java.base/java.lang.invoke=ALL-UNNAMED"), !vanilla);
    if (vanilla) {
      EXPECT_TRUE(has(args, "Game"));
      EXPECT_EQ(value_after(args, "-cp"), base::version_jar_path("1.20.1")->string());
      EXPECT_FALSE(
          std::ranges::any_of(args, [](const std::string& a) { return a.starts_with("-Djava.library"); }));
    } else {
      EXPECT_TRUE(has(args, "cpw.mods.bootstraplauncher.BootstrapLauncher"));
      EXPECT_TRUE(has(args, "-DlibraryDirectory=" + (dir / "libraries").string()));
      EXPECT_EQ(value_after(args, "-p"), (dir / "libraries" / "cpw" / "boot.jar").string());
      EXPECT_TRUE(has(args, "-DignoreList=client-extra,${version_name}.jar"));
      EXPECT_EQ(value_after(args, "-cp"), "");
      EXPECT_TRUE(has(args, "--launchTarget"));
    }
  }
}

TEST_F(LoaderLaunchTest, MissingLoaderFilesFailTheLaunch) {
  struct Case {
    std::string name;
    std::string loader;
    std::function<void(const fs::path&)> prepare;
    std::string error;
    std::string log;
  };
  const std::vector<Case> cases{
      {"no NeoForge profile", "neoforge", [](const fs::path&) {},
       "Invalid configuration: NeoForge profile not found. Please reinstall the instance.",
       "NeoForge profile not found at: "},
      {"NeoForge profile naming a missing record", "neoforge",
       [](const fs::path& dir) {
         write_file(dir / "neoforge-profile.json",
                    R"({"id":"neoforge-20.1.404","minecraftVersion":"1.20.1","type":"neoforge"})");
       },
       "neoforge-20.1.404", "Failed to load NeoForge version JSON: "},
      {"NeoForge profile that is no profile", "neoforge",
       [](const fs::path& dir) { write_file(dir / "neoforge-profile.json", R"({"id":5})"); }, "", ""},
      {"Forge folder without its record", "forge",
       [](const fs::path& dir) { fs::create_directories(dir / "versions" / "1.20.1-forge-47.2.0"); },
       "1.20.1-forge-47.2.0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_instances();
    const fs::path dir = add_instance("m", c.loader, "1.20.1");
    c.prepare(dir);
    base::log::Capture capture;
    auto command = command_of("m");
    ASSERT_FALSE(command.has_value());
    EXPECT_NE(command.error().display().find(c.error), std::string::npos) << command.error().display();
    if (!c.log.empty()) {
      EXPECT_TRUE(logged(capture, c.log));
    }
    EXPECT_FALSE(logged(capture, "Falling back to vanilla"));
  }
}

}  // namespace
}  // namespace corvane::instances
