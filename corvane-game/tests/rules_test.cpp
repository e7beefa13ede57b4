// SPDX-License-Identifier: MIT
// Platform rules, natives classifiers and argument lists read for Linux and
// for Windows, with the rule shapes real version records carry.
#include "corvane/game/rules.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/game/arguments.hpp"
#include "corvane/game/classpath.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;

platform::GameOs os_named(std::string name) {
  const bool windows = name == "windows";
  return platform::GameOs{.name = std::move(name),
                          .arch = "x86_64",
                          .version = "10.0",
                          .arch_bits = "64",
                          .java_executable = windows ? "bin/java.exe" : "bin/java",
                          .classpath_separator = windows ? ";" : ":"};
}

const platform::GameOs kLinux = os_named("linux");
const platform::GameOs kWindows = os_named("windows");

VersionJson parse(std::string_view text) {
  auto record = VersionJson::from_json_slice(text);
  EXPECT_TRUE(record) << record.error();
  return record.value_or(VersionJson{});
}

std::vector<Rule> rules(std::string_view json_rules) {
  auto parsed = base::codec::from_json<std::vector<Rule>>(json_rules);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed.value_or(std::vector<Rule>{});
}

TEST(Rules, EvaluatedForEachOsName) {
  struct Case {
    const char* rules;
    bool linux;
    bool windows;
  };
  const Case cases[] = {
      {"[]", false, false},
      {R"([{"action":"allow"}])", true, true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"windows"}}])", true, false},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}])", true, true},
      {R"([{"action":"disallow","os":{"name":"linux"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"linux"}}])", true, false},
      {R"([{"action":"allow","os":{"name":"windows","version":"^10\\."}}])", false, true},
      {R"([{"action":"allow","os":{"arch":"x86"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"Windows"}}])", false, false},
      {R"([{"action":"allow","features":{"is_demo_user":true}}])", true, true},
      {R"([{"action":"maybe"}])", false, false},
  };
  for (const Case& c : cases) {
    const auto list = rules(c.rules);
    EXPECT_EQ(evaluate_rules(list, kLinux), c.linux) << c.rules;
    EXPECT_EQ(evaluate_rules(list, kWindows), c.windows) << c.rules;
  }
  EXPECT_TRUE(rules_allow(std::nullopt, kLinux));
  EXPECT_FALSE(rules_allow(std::vector<Rule>{}, kLinux));
}

TEST(Rules, NativesClassifierFollowsTheOsName) {
  const auto version = parse(R"({"id":"x","type":"release","mainClass":"M","libraries":[
    {"name":"org.lwjgl.lwjgl:lwjgl-platform:2.9.0",
     "natives":{"linux":"natives-linux","windows":"natives-windows-${arch}"},
     "downloads":{"classifiers":{
       "natives-linux":{"path":"l.jar","url":"u","sha1":"s","size":1},
       "natives-windows-64":{"path":"w.jar","url":"u","sha1":"s","size":1}}}},
    {"name":"only:windows:1","natives":{"windows":"natives-windows"},
     "downloads":{"classifiers":{"natives-linux":{"path":"l.jar","url":"u","sha1":"s","size":1}}}},
    {"name":"no:natives:1","downloads":{"artifact":{"path":"a.jar","url":"u","sha1":"s","size":1}}}]})");
  ASSERT_EQ(version.libraries.size(), 3u);
  ASSERT_NE(version.libraries[0].natives_artifact(kLinux), nullptr);
  EXPECT_EQ(version.libraries[0].natives_artifact(kLinux)->path, "l.jar");
  ASSERT_NE(version.libraries[0].natives_artifact(kWindows), nullptr);
  EXPECT_EQ(version.libraries[0].natives_artifact(kWindows)->path, "w.jar");
  EXPECT_EQ(version.libraries[1].natives_artifact(kLinux), nullptr);
  EXPECT_EQ(version.libraries[1].natives_artifact(kWindows), nullptr);
  EXPECT_EQ(version.libraries[2].natives_artifact(kLinux), nullptr);
}

constexpr std::string_view kModernRecord = R"({"id":"1.20.1","type":"release","mainClass":"M","libraries":[],
  "arguments":{
    "game":["--username","${auth_player_name}","--demo",
      {"rules":[{"action":"allow","features":{"is_demo_user":true}}],"value":"--demo"},
      {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],
       "value":["--width","${resolution_width}","--height","${resolution_height}"]},
      "--quickPlayPath","${quickPlayPath}","--clientId","${clientid}","--unknown","${library_directory}",
      "}${","${unclosed","--quickPlayRealms"],
    "jvm":[{"rules":[{"action":"allow","os":{"name":"osx"}}],"value":["-XstartOnFirstThread"]},
      {"rules":[{"action":"allow","os":{"name":"windows"}}],"value":"-XX:HeapDumpPath=heap.hprof"},
      {"rules":[{"action":"allow","os":{"name":"linux"}}],"value":["-Dlinux=1"]},
      "-Djava.library.path=${natives_directory}","-cp","${classpath}","-DlibraryDirectory=${library_directory}"]}})";

TEST(Arguments, JvmListPerOsAndUnknownTemplatesStay) {
  const VersionJson version = parse(kModernRecord);
  EXPECT_EQ(build_jvm_arguments(version, "a.jar:b.jar", "/n", kLinux),
            (std::vector<std::string>{"-Dlinux=1", "-Djava.library.path=/n", "-cp", "a.jar:b.jar",
                                      "-DlibraryDirectory=${library_directory}"}));
  EXPECT_EQ(build_jvm_arguments(version, "a.jar;b.jar", "/n", kWindows),
            (std::vector<std::string>{"-XX:HeapDumpPath=heap.hprof", "-Djava.library.path=/n", "-cp",
                                      "a.jar;b.jar", "-DlibraryDirectory=${library_directory}"}));

  const VersionJson all_excluded = parse(R"({"id":"x","type":"r","mainClass":"M","libraries":[],
    "arguments":{"game":[],"jvm":[{"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"-X"}]}})");
  EXPECT_TRUE(build_jvm_arguments(all_excluded, "", "/n", kLinux).empty());
  const VersionJson empty_jvm = parse(R"({"id":"x","type":"r","mainClass":"M","libraries":[],
    "minecraftArguments":"--a b","arguments":{"game":[],"jvm":[]}})");
  EXPECT_EQ(build_jvm_arguments(empty_jvm, "", "/n", kLinux),
            std::vector<std::string>{"-Djava.library.path=/n"});
}

TEST(Arguments, GameListFillsAndCleansUp) {
  testing::TempDir dir;
  const VersionJson version = parse(kModernRecord);
  base::log::Capture capture;
  const GameArgumentValues values{.version_id = "1.20.1",
                                  .player_name = "Steve",
                                  .player_uuid = "",
                                  .access_token = "",
                                  .game_directory = dir / "game",
                                  .assets_directory = dir / "assets"};
  const std::vector<std::string> expected{"--username", "Steve",      "--width",          "854",
                                          "--height",   "480",        "--clientId",       "",
                                          "--unknown",  "${unclosed", "--quickPlayRealms"};
  EXPECT_EQ(build_game_arguments(version, values, kLinux), expected);
  EXPECT_EQ(build_game_arguments(version, values, kWindows), expected);
  EXPECT_TRUE(capture.contains(base::log::Level::Debug,
                               "Removing empty quickPlay argument: --quickPlayPath (empty value)"));
  EXPECT_TRUE(capture.contains(base::log::Level::Debug, "Removing argument with unresolved template: }${"));

  // Old records: the single text split at runs of white space; with an
  // `arguments` object the text is not read at all.
  const VersionJson old = parse(R"({"id":"1.5.2","type":"old","mainClass":"M","libraries":[],
    "minecraftArguments":"--gameDir  ${game_directory}\t--assetIndex ${assets_index_name} --type ${version_type}"})");
  EXPECT_EQ(build_game_arguments(old, values, kLinux),
            (std::vector<std::string>{"--gameDir", (dir / "game").string(), "--assetIndex", "legacy",
                                      "--type", "old"}));
  const VersionJson both = parse(R"({"id":"x","type":"r","mainClass":"M","libraries":[],
    "minecraftArguments":"--a b","arguments":{"game":[],"jvm":[]}})");
  EXPECT_TRUE(build_game_arguments(both, values, kLinux).empty());
}

TEST(Arguments, AssetsRootPrefersResourcesThenTheVirtualTree) {
  testing::TempDir dir;
  const VersionJson version = parse(R"({"id":"x","type":"r","mainClass":"M","libraries":[],"assets":"legacy",
    "minecraftArguments":"${assets_root} ${game_assets}"})");
  const GameArgumentValues values{.version_id = "x",
                                  .player_name = "",
                                  .player_uuid = "",
                                  .access_token = "",
                                  .game_directory = dir / "game",
                                  .assets_directory = dir / "assets"};
  auto root = [&] { return build_game_arguments(version, values, kLinux).front(); };
  EXPECT_EQ(root(), (dir / "assets").string());
  fs::create_directories(dir / "assets" / "virtual" / "legacy");
  EXPECT_EQ(root(), (dir / "assets" / "virtual" / "legacy").string());
  // An index name that climbs out of the virtual trees is not followed,
  // even to a folder that exists.
  const VersionJson climbing = parse(R"({"id":"x","type":"r","mainClass":"M","libraries":[],
    "assets":"../../outside","minecraftArguments":"${assets_root}"})");
  fs::create_directories(dir / "outside");
  EXPECT_EQ(build_game_arguments(climbing, values, kLinux).front(), (dir / "assets").string());
  fs::create_directories(dir / "game" / "resources");
  EXPECT_EQ(build_game_arguments(version, values, kLinux),
            (std::vector<std::string>{(dir / "game" / "resources").string(),
                                      (dir / "game" / "resources").string()}));
}

class ClasspathTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_data_folder(); }
  static std::string library(const std::string& path, std::string_view body = "jar") {
    testing::write_file(base::libraries_dir() / path, body);
    return (base::libraries_dir() / path).string();
  }
};

TEST_F(ClasspathTest, OneFilePerKeyJoinedWithTheOsSeparator) {
  const std::string jar = base::version_jar_path("1.20.1")->string();
  testing::write_file(jar, "client");
  const std::string a2 = library("a/b/2.0/b-2.0.jar");
  library("a/b/1.0/b-1.0.jar");
  const std::string linux_natives = library("l/natives-linux.jar");
  const std::string forge = library("net/minecraftforge/forge.jar", "forge");
  const std::string instance_only = "i/only.jar";
  testing::TempDir instance;
  testing::write_file(instance / "libraries" / instance_only, "x");
  const std::string sha1_forge = testing::sha1_of("forge");
  const VersionJson version = parse(R"({"id":"1.20.1","type":"r","mainClass":"M","libraries":[
    {"name":"missing:first:1","downloads":{"artifact":{"path":"a/b/0.1/missing.jar","url":"u","sha1":"s","size":1}}},
    {"name":"a:b:2.0","downloads":{"artifact":{"path":"a/b/2.0/b-2.0.jar","url":"u","sha1":"s","size":1}}},
    {"name":"a:b:1.0","downloads":{"artifact":{"path":"a/b/1.0/b-1.0.jar","url":"u","sha1":"s","size":1}}},
    {"name":"l:n:1:natives-linux","rules":[{"action":"allow","os":{"name":"linux"}}],
     "downloads":{"artifact":{"path":"l/natives-linux.jar","url":"u","sha1":"s","size":1}}},
    {"name":"empty:rules:1","rules":[],"downloads":{"artifact":{"path":"a/b/2.0/b-2.0.jar","url":"u","sha1":"s","size":1}}},
    {"name":"classifiers:only:1","downloads":{"classifiers":{"x":{"path":"x.jar","url":"u","sha1":"s","size":1}}}},
    {"name":"net.minecraftforge:forge:1","downloads":{"artifact":{"path":"net/minecraftforge/forge.jar","url":"u","sha1":")" +
                                    sha1_forge + R"(","size":1}}},
    {"name":"same:file:1","downloads":{"artifact":{"path":"a/b/2.0/b-2.0.jar","url":"u","sha1":"s","size":1}}},
    {"name":"i:only:1","downloads":{"artifact":{"path":"i/only.jar","url":"u","sha1":"s","size":1}}}]})");

  base::log::Capture capture;
  auto on_linux = build_classpath(version, instance.path(), true, kLinux);
  ASSERT_TRUE(on_linux) << on_linux.error().display();
  EXPECT_EQ(*on_linux, jar + ":" + a2 + ":" + linux_natives + ":" + forge + ":" +
                           (instance / "libraries" / instance_only).string());
  EXPECT_TRUE(capture.contains(base::log::Level::Warn, "Library not found: a/b/0.1/missing.jar"));
  EXPECT_TRUE(capture.contains(base::log::Level::Info,
                               "Integrity verified for critical library: net/minecraftforge/forge.jar"));
  EXPECT_TRUE(capture.contains(base::log::Level::Debug, "Skipping duplicate library path: " + a2));

  auto on_windows = build_classpath(version, std::nullopt, false, kWindows);
  ASSERT_TRUE(on_windows);
  EXPECT_EQ(*on_windows, a2 + ";" + forge);
}

TEST_F(ClasspathTest, MissingGameJarAndDamagedCriticalLibrary) {
  const VersionJson loader = parse(R"({"id":"forge-47","inheritsFrom":"1.20.1","type":"r","mainClass":"M",
    "libraries":[{"name":"net.minecraftforge:forge:47","downloads":{"artifact":{"path":"net/minecraftforge/f.jar",
    "url":"u","sha1":"0000000000000000000000000000000000000000","size":1}}}]})");
  auto missing = build_classpath(loader, std::nullopt, true, kLinux);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "Invalid configuration: Minecraft JAR not found for version forge-47. Parent: Some(\"1.20.1\")");

  testing::TempDir instance;
  testing::write_file(instance / "versions" / "1.20.1" / "1.20.1.jar", "client");
  const std::string lib = library("net/minecraftforge/f.jar", "damaged");
  base::log::Capture capture;
  auto built = build_classpath(loader, instance.path(), true, kLinux);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, (instance / "versions" / "1.20.1" / "1.20.1.jar").string() + ":" + lib);
  EXPECT_TRUE(capture.contains(
      base::log::Level::Warn,
      "Integrity check failed for net/minecraftforge/f.jar, but continuing (may cause issues)"));

  EXPECT_EQ(verify_jar_integrity(lib, testing::sha1_of("damaged")).value(), true);
  std::string upper = testing::sha1_of("damaged");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(verify_jar_integrity(lib, upper).value(), true);
  auto unreadable = verify_jar_integrity(instance / "nope.jar", "x");
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().display().starts_with("IO error: Failed to open file for checksum: "));
}

}  // namespace
}  // namespace corvane::game
