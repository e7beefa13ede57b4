// SPDX-License-Identifier: MIT
// Installs versions from a fixture of the game's services into a temporary
// data folder and launches nothing: checks what lands on disk and what the
// classpath and argument builders make of it.
#include "corvane/game/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/game/arguments.hpp"
#include "corvane/game/assets.hpp"
#include "corvane/game/classpath.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/natives.hpp"
#include "corvane/game/version_lookup.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

using nlohmann::json;
using testing::GameServices;
using testing::TempDir;
namespace fs = std::filesystem;
namespace log = base::log;

class NullSink : public download::DownloadProgressSink {
 public:
  void report(const download::DownloadProgress&) override {}
};

download::DownloadManager make_downloader() {
  download::DownloadConfig config;
  config.stall_timeout = std::chrono::milliseconds(500);
  config.retry_base_delay_ms = 1;
  config.max_retries = 0;
  return download::DownloadManager(std::make_shared<NullSink>(), download::MirrorTable(), config);
}

struct Served {
  std::string path;  // relative to the libraries or objects folder
  std::string body;
};

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_data_folder();
    testing::set_setting(base::endpoints::kGameMeta, services.url(""));
    testing::set_setting(base::endpoints::kGameResources, services.url("/resources/"));
  }

  // A library file served by the fixture; the artifact record that names it.
  // `installed` false: a file this OS never needs.
  json artifact(const std::string& path, std::string body, bool installed = true) {
    json a = {{"path", path},
              {"url", services.url("/maven/" + path)},
              {"sha1", testing::sha1_of(body)},
              {"size", body.size()}};
    services.serve("/maven/" + path, body);
    if (installed) served_libraries.push_back({path, std::move(body)});
    return a;
  }

  json asset_index(const std::string& id, const json& flags,
                   const std::map<std::string, std::string>& assets) {
    json objects = json::object();
    for (const auto& [name, content] : assets) {
      const std::string hash = testing::sha1_of(content);
      objects[name] = {{"hash", hash}, {"size", content.size()}};
      services.serve("/resources/" + hash.substr(0, 2) + "/" + hash, content);
      served_objects.push_back({hash.substr(0, 2) + "/" + hash, content});
    }
    json index = flags;
    index["objects"] = objects;
    const std::string text = index.dump();
    services.serve("/indexes/" + id + ".json", text);
    return {{"id", id},
            {"url", services.url("/indexes/" + id + ".json")},
            {"sha1", testing::sha1_of(text)},
            {"size", text.size()},
            {"totalSize", 0}};
  }

  json client_download(const std::string& id) {
    const std::string body = "client jar of " + id;
    services.serve("/jars/" + id + ".jar", body);
    jar_bodies[id] = body;
    return {{"url", services.url("/jars/" + id + ".jar")},
            {"sha1", testing::sha1_of(body)},
            {"size", body.size()}};
  }

  // An old-style record: one `minecraftArguments` text, LWJGL 2 with a
  // natives map and classifiers, a Windows-only natives library, a legacy index.
  json old_style_record() {
    const std::string linux_natives = testing::make_jar({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                                                         {"liblwjgl.so", "linux native"},
                                                         {"sub/libopenal.so", "openal native"},
                                                         {"sub/", ""}});
    const std::string windows_natives = testing::make_jar({{"lwjgl.dll", "windows native"}});
    return {
        {"id", "1.5.2"},
        {"type", "release"},
        {"time", "2013-04-25T15:45:00+00:00"},
        {"assets", "pre-1.6"},
        {"assetIndex", asset_index("pre-1.6", {{"map_to_resources", true}, {"virtual", true}},
                                   {{"sound/step/grass1.ogg", "grass"}, {"music/calm1.ogg", "calm"}})},
        {"downloads", {{"client", client_download("1.5.2")}}},
        {"libraries",
         json::array(
             {{{"name", "org.lwjgl.lwjgl:lwjgl:2.9.0"},
               {"downloads",
                {{"artifact", artifact("org/lwjgl/lwjgl/lwjgl/2.9.0/lwjgl-2.9.0.jar", "lwjgl")}}},
               {"rules",
                json::array({{{"action", "allow"}}, {{"action", "disallow"}, {"os", {{"name", "osx"}}}}})}},
              {{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.0"},
               {"natives",
                {{"linux", "natives-linux"}, {"windows", "natives-windows"}, {"osx", "natives-osx"}}},
               {"extract", {{"exclude", json::array({"META-INF/"})}}},
               {"downloads",
                {{"classifiers",
                  {{"natives-linux",
                    artifact("org/lwjgl/lwjgl/lwjgl-platform/2.9.0/lwjgl-platform-2.9.0-natives-linux.jar",
                             linux_natives)},
                   {"natives-windows",
                    artifact("org/lwjgl/lwjgl/lwjgl-platform/2.9.0/lwjgl-platform-2.9.0-natives-windows.jar",
                             windows_natives, false)}}}}}},
              {{"name", "tv.twitch:twitch-platform:5.16"},
               {"natives", {{"windows", "natives-windows-${arch}"}}},
               {"rules", json::array({{{"action", "allow"}, {"os", {{"name", "windows"}}}}})},
               {"downloads",
                {{"classifiers",
                  {{"natives-windows-64",
                    {{"path", "tv/twitch/twitch-platform/5.16/twitch-platform-5.16-natives-windows-64.jar"},
                     {"url", services.url("/maven/never")},
                     {"sha1", std::string(40, 'a')},
                     {"size", 1}}}}}}}},
              {{"name", "net.minecraft:launchwrapper:1.5"},
               {"downloads",
                {{"artifact",
                  artifact("net/minecraft/launchwrapper/1.5/launchwrapper-1.5.jar", "wrapper")}}}}})},
        {"mainClass", "net.minecraft.client.Minecraft"},
        {"minecraftArguments",
         "${auth_player_name}  ${auth_session} --gameDir ${game_directory} --assetsDir ${game_assets}"},
    };
  }

  // A new-style record: `arguments` with rule objects, LWJGL 3 natives as
  // separate OS-guarded libraries.
  json new_style_record() {
    auto guarded = [](const std::string& os, json value) {
      return json{{"rules", json::array({{{"action", "allow"}, {"os", {{"name", os}}}}})}, {"value", value}};
    };
    auto featured = [](const std::string& feature, json value) {
      return json{{"rules", json::array({{{"action", "allow"}, {"features", {{feature, true}}}}})},
                  {"value", value}};
    };
    return {
        {"id", "1.20.1"},
        {"type", "release"},
        {"assets", "5"},
        {"assetIndex",
         asset_index("5", json::object(), {{"minecraft/lang/en_us.json", "{}"}, {"icons/icon.png", "png"}})},
        {"downloads", {{"client", client_download("1.20.1")}}},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"libraries",
         json::array(
             {{{"name", "org.lwjgl:lwjgl:3.3.1"},
               {"downloads", {{"artifact", artifact("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl3")}}}},
              {{"name", "org.lwjgl:lwjgl:3.3.1:natives-linux"},
               {"downloads",
                {{"artifact",
                  artifact("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar", "lwjgl3 linux")}}},
               {"rules", json::array({{{"action", "allow"}, {"os", {{"name", "linux"}}}}})}},
              {{"name", "org.lwjgl:lwjgl:3.3.1:natives-windows"},
               {"downloads",
                {{"artifact",
                  {{"path", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
                   {"url", services.url("/maven/never")},
                   {"sha1", std::string(40, 'b')},
                   {"size", 1}}}}},
               {"rules", json::array({{{"action", "allow"}, {"os", {{"name", "windows"}}}}})}}})},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"arguments",
         {{"game",
           json::array(
               {"--username",
                "${auth_player_name}",
                "--version",
                "${version_name}",
                "--gameDir",
                "${game_directory}",
                "--assetsDir",
                "${assets_root}",
                "--assetIndex",
                "${assets_index_name}",
                "--uuid",
                "${auth_uuid}",
                "--accessToken",
                "${auth_access_token}",
                "--clientId",
                "${clientid}",
                "--userType",
                "${user_type}",
                "--versionType",
                "${version_type}",
                featured("is_demo_user", "--demo"),
                featured("has_custom_resolution",
                         json::array({"--width", "${resolution_width}", "--height", "${resolution_height}"})),
                featured("has_quick_plays_support", json::array({"--quickPlayPath", "${quickPlayPath}"}))})},
          {"jvm",
           json::array({guarded("osx", json::array({"-XstartOnFirstThread"})),
                        guarded("windows",
                                "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft."
                                "exe.heapdump"),
                        json{{"rules", json::array({{{"action", "allow"}, {"os", {{"arch", "x86"}}}}})},
                             {"value", "-Xss1M"}},
                        "-Djava.library.path=${natives_directory}",
                        "-Dminecraft.launcher.brand=${launcher_name}",
                        "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"})}}},
    };
  }

  // Publishes records under content addresses and lists them in the manifest.
  void publish(const std::vector<json>& records) {
    services.publish_versions(records);
    ASSERT_TRUE(fetch_minecraft_version_manifest());
  }

  void expect_served_files_present() {
    for (const Served& lib : served_libraries) {
      const fs::path path = base::libraries_dir() / lib.path;
      ASSERT_TRUE(fs::is_regular_file(path)) << path;
      EXPECT_EQ(base::sha1_file_hex(path).value(), testing::sha1_of(lib.body)) << path;
    }
    for (const Served& object : served_objects) {
      const fs::path path = base::assets_dir() / "objects" / object.path;
      ASSERT_TRUE(fs::is_regular_file(path)) << path;
      EXPECT_EQ(base::sha1_file_hex(path).value(), testing::sha1_of(object.body)) << path;
    }
  }

  GameServices services;
  download::DownloadManager downloader = make_downloader();
  std::vector<Served> served_libraries;
  std::vector<Served> served_objects;
  std::map<std::string, std::string> jar_bodies;
};

std::string lib(const std::string& path) { return (base::libraries_dir() / path).string(); }

TEST_F(InstallTest, OldStyleVersionInstallsAndLaunchMaterialIsBuilt) {
  json record = old_style_record();
  publish({record});
  ASSERT_TRUE(install_version_files("1.5.2", false, downloader, std::nullopt));

  expect_served_files_present();
  EXPECT_EQ(testing::read_file(*base::version_jar_path("1.5.2")), jar_bodies["1.5.2"]);
  EXPECT_TRUE(fs::is_regular_file(base::assets_dir() / "indexes" / "pre-1.6.json"));
  // Windows-only natives are neither fetched nor written.
  EXPECT_EQ(services.count("/maven/never"), 0u);
  EXPECT_FALSE(fs::exists(base::libraries_dir() / "tv"));
  // The index asks for a virtual tree: hard links to the objects.
  const fs::path virtual_file = base::assets_dir() / "virtual" / "pre-1.6" / "sound" / "step" / "grass1.ogg";
  ASSERT_TRUE(fs::is_regular_file(virtual_file));
  EXPECT_EQ(testing::read_file(virtual_file), "grass");
  EXPECT_GE(fs::hard_link_count(virtual_file), 2u);

  auto version = load_version_json("1.5.2");
  ASSERT_TRUE(version) << version.error().display();
  TempDir game;
  const fs::path natives = game / "natives";
  extract_version_natives(*version, natives);
  EXPECT_EQ(testing::read_file(natives / "liblwjgl.so"), "linux native");
  EXPECT_EQ(testing::read_file(natives / "sub" / "libopenal.so"), "openal native");
  EXPECT_FALSE(fs::exists(natives / "lwjgl.dll"));
  EXPECT_FALSE(fs::exists(natives / "META-INF"));

  ASSERT_TRUE(materialize_legacy_resources(*version, game.path()));
  const fs::path resource = game / "resources" / "music" / "calm1.ogg";
  EXPECT_EQ(testing::read_file(resource), "calm");
  EXPECT_GE(fs::hard_link_count(resource), 2u);

  auto classpath = build_classpath_default(*version);
  ASSERT_TRUE(classpath) << classpath.error().display();
  EXPECT_EQ(*classpath, base::version_jar_path("1.5.2")->string() + ":" +
                            lib("org/lwjgl/lwjgl/lwjgl/2.9.0/lwjgl-2.9.0.jar") + ":" +
                            lib("net/minecraft/launchwrapper/1.5/launchwrapper-1.5.jar"));
  EXPECT_EQ(build_jvm_arguments(*version, *classpath, natives),
            std::vector<std::string>{"-Djava.library.path=" + natives.string()});
  auto game_args = get_game_arguments("1.5.2", "Steve", "uuid-1", "token-1", game.path(), base::assets_dir());
  ASSERT_TRUE(game_args);
  EXPECT_EQ(*game_args, (std::vector<std::string>{"Steve", "token-1", "--gameDir", game.path().string(),
                                                  "--assetsDir", (game / "resources").string()}));
}

TEST_F(InstallTest, NewStyleVersionAndALoaderThatInheritsFromIt) {
  json record = new_style_record();
  publish({record});
  ASSERT_TRUE(install_version_files("1.20.1", false, downloader, std::nullopt));
  expect_served_files_present();
  EXPECT_FALSE(fs::exists(base::libraries_dir() / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"));
  EXPECT_FALSE(fs::exists(base::assets_dir() / "virtual"));

  // A loader record that extends the version, as a loader installer leaves it.
  const std::string loader_id = "fabric-loader-0.14.21-1.20.1";
  json loader = {
      {"id", loader_id},
      {"inheritsFrom", "1.20.1"},
      {"type", "release"},
      {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
      {"arguments",
       {{"game", json::array()}, {"jvm", json::array({"-DFabricMcEmu= net.minecraft.client.main.Main "})}}},
      {"libraries",
       json::array({{{"name", "net.fabricmc:fabric-loader:0.14.21"},
                     {"downloads",
                      {{"artifact", artifact("net/fabricmc/fabric-loader/0.14.21/fabric-loader-0.14.21.jar",
                                             "loader")}}}},
                    {{"name", "org.lwjgl:lwjgl:3.3.2"},
                     {"downloads",
                      {{"artifact", artifact("org/lwjgl/lwjgl/3.3.2/lwjgl-3.3.2.jar", "lwjgl 3.3.2")}}}}})}};
  testing::write_file(*base::version_json_path(loader_id), loader.dump());
  for (const Served& l : served_libraries) {
    if (l.path.find("fabric-loader") != std::string::npos || l.path.find("3.3.2") != std::string::npos) {
      testing::write_file(base::libraries_dir() / l.path, l.body);
    }
  }

  auto merged = load_version_json(loader_id);
  ASSERT_TRUE(merged) << merged.error().display();
  EXPECT_EQ(merged->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  ASSERT_TRUE(merged->java_version);
  EXPECT_EQ(merged->java_version->major_version, 17u);

  auto classpath = classpath_for_version(loader_id);
  ASSERT_TRUE(classpath) << classpath.error().display();
  // The loader's lwjgl 3.3.2 hides the parent's 3.3.1 (same key); the parent's
  // Linux natives library has its own key and stays.
  EXPECT_EQ(*classpath, base::version_jar_path("1.20.1")->string() + ":" +
                            lib("net/fabricmc/fabric-loader/0.14.21/fabric-loader-0.14.21.jar") + ":" +
                            lib("org/lwjgl/lwjgl/3.3.2/lwjgl-3.3.2.jar") + ":" +
                            lib("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar"));

  TempDir game;
  auto jvm = get_jvm_arguments(loader_id, *classpath, game / "natives");
  ASSERT_TRUE(jvm);
  EXPECT_EQ(*jvm, (std::vector<std::string>{"-Djava.library.path=" + (game / "natives").string(),
                                            "-Dminecraft.launcher.brand=minecraft-launcher",
                                            "-Dminecraft.launcher.version=1.0.0", "-cp", *classpath,
                                            "-DFabricMcEmu= net.minecraft.client.main.Main "}));
  auto game_args =
      get_game_arguments(loader_id, "Alex", "uuid-2", "token-2", game.path(), base::assets_dir());
  ASSERT_TRUE(game_args);
  EXPECT_EQ(*game_args, (std::vector<std::string>{"--username",    "Alex",
                                                  "--version",     loader_id,
                                                  "--gameDir",     game.path().string(),
                                                  "--assetsDir",   base::assets_dir().string(),
                                                  "--assetIndex",  "5",
                                                  "--uuid",        "uuid-2",
                                                  "--accessToken", "token-2",
                                                  "--clientId",    "",
                                                  "--userType",    "legacy",
                                                  "--versionType", "release",
                                                  "--width",       "854",
                                                  "--height",      "480"}));
}

TEST_F(InstallTest, RepairReplacesDamagedFilesAndKeepsGoodOnes) {
  publish({new_style_record()});
  ASSERT_TRUE(install_version_files("1.20.1", false, downloader, std::nullopt));
  const fs::path jar = *base::version_jar_path("1.20.1");
  const fs::path library = base::libraries_dir() / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar";
  testing::write_file(jar, "corrupt");
  testing::write_file(library, "corrupt");
  services.forget_requests();

  ASSERT_TRUE(install_version_files("1.20.1", false, downloader, std::nullopt));
  EXPECT_EQ(testing::read_file(jar), jar_bodies["1.20.1"]);
  expect_served_files_present();
  EXPECT_EQ(services.count("/jars/1.20.1.jar"), 1u);
  EXPECT_EQ(services.count("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"), 1u);
  // Intact files are not fetched again; the index is, on every run.
  EXPECT_EQ(services.count("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar"), 0u);
  EXPECT_EQ(services.count("/indexes/5.json"), 1u);
}

// The asset index and the objects it lists are fetched while a library is
// still on its way, not after every library is in.
TEST_F(InstallTest, AssetsDownloadWhileALibraryIsStillInFlight) {
  publish({new_style_record()});
  std::atomic<bool> assets_came_first{false};
  services.before_answer([&](const std::string& key) {
    if (key != "/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar") return;
    // Holds the library back until every object was asked for, or long
    // enough to tell that they only come after it.
    auto all_asked = [&] {
      return std::all_of(served_objects.begin(), served_objects.end(),
                         [&](const Served& o) { return services.count("/resources/" + o.path) > 0; });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!all_asked() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    assets_came_first = all_asked();
  });
  download::DownloadConfig config;
  config.stall_timeout = std::chrono::seconds(30);
  config.max_retries = 0;
  const download::DownloadManager patient(std::make_shared<NullSink>(), download::MirrorTable(), config);
  ASSERT_TRUE(install_version_files("1.20.1", false, patient, std::nullopt));
  services.before_answer({});
  EXPECT_TRUE(assets_came_first);
  expect_served_files_present();
}

TEST_F(InstallTest, ARecordWhoseContentDiffersFromItsAddressIsRefused) {
  json record = new_style_record();
  publish({record});
  // The service now answers the content address with other bytes.
  const std::string text = record.dump();
  services.serve("/v1/packages/" + testing::sha1_of(text) + "/1.20.1.json", text + " ");
  auto installed = install_version_files("1.20.1", false, downloader, std::nullopt);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind, base::ErrorKind::HashMismatch);
  EXPECT_FALSE(fs::exists(*base::version_json_path("1.20.1")));
}

TEST_F(InstallTest, FailuresOfTheSteps) {
  // Not on disk and not cached: the version list is asked for; when it can't
  // be had the failure says why, when it lacks the version the cache says so.
  auto unreachable = install_version_files("9.9", false, downloader, std::nullopt);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().kind, base::ErrorKind::ApiError);
  services.publish_versions({});
  auto missing = install_version_files("9.9", false, downloader, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Database error: Query returned no rows");

  // A record present on disk is used as it is: without a server JAR entry.
  testing::write_file(*base::version_json_path("local"),
                      R"({"id":"local","type":"release","libraries":[],"mainClass":"M","downloads":{}})");
  auto server = install_version_files("local", true, downloader, std::nullopt);
  ASSERT_FALSE(server);
  EXPECT_EQ(server.error().display(), "Download failed: Server JAR not available");
  testing::write_file(*base::server_jar_path("local"), "any content");
  EXPECT_TRUE(install_version_files("local", true, downloader, std::nullopt));
  testing::write_file(*base::version_jar_path("local"), "any content");
  auto client = install_version_files("local", false, downloader, std::nullopt);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().display(), "Invalid configuration: Asset index not found");

  base::rt::CancellationToken token;
  token.cancel();
  auto cancelled = install_version_files("local", false, downloader, token);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().display(), "Operation cancelled");

  auto escaping = install_version_files("../../escape", false, downloader, std::nullopt);
  ASSERT_FALSE(escaping);
  EXPECT_EQ(escaping.error().kind, base::ErrorKind::InvalidConfig);
}

// Lists every file under the folder, relative to it.
std::set<std::string> files_under(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) out.insert(fs::relative(entry.path(), folder).string());
  }
  return out;
}

TEST_F(InstallTest, UnsafePathsInRecordsAndJarsAreRefusedAndNothingLandsOutside) {
  json record = old_style_record();
  const std::string evil = "evil body";
  services.serve("/maven/evil", evil);
  auto evil_artifact = [&](const std::string& path) {
    return json{
        {"path", path}, {"url", services.url("/maven/evil")}, {"sha1", testing::sha1_of(evil)}, {"size", 9}};
  };
  const fs::path absolute_target = corvane::testing::process_data_root() / "absolute.jar";
  record["libraries"].push_back(
      {{"name", "evil:dotdot:1"}, {"downloads", {{"artifact", evil_artifact("../../../dotdot.jar")}}}});
  record["libraries"].push_back(
      {{"name", "evil:absolute:1"}, {"downloads", {{"artifact", evil_artifact(absolute_target.string())}}}});
  record["libraries"].push_back(
      {{"name", "evil:classifier:1"},
       {"natives", {{"linux", "natives-linux"}}},
       {"downloads", {{"classifiers", {{"natives-linux", evil_artifact("a/../../../../c.jar")}}}}}});
  // A natives jar whose entries try to leave the natives folder.
  const std::string hostile =
      testing::make_jar({{"../escaped.so", "x"}, {"/abs.so", "x"}, {"ok.so", "fine"}});
  record["libraries"].push_back(
      {{"name", "bad:natives:1"},
       {"natives", {{"linux", "natives-linux"}}},
       {"downloads",
        {{"classifiers", {{"natives-linux", artifact("bad/natives-1-natives-linux.jar", hostile)}}}}}});
  publish({record});

  log::Capture capture;
  ASSERT_TRUE(install_version_files("1.5.2", false, downloader, std::nullopt));
  for (const char* name : {"evil:dotdot:1", "evil:absolute:1", "evil:classifier:1"}) {
    EXPECT_TRUE(capture.contains(
        log::Level::Warn,
        std::string("Skipping library with unsafe relative path (possible traversal): ") + name))
        << name;
  }
  EXPECT_EQ(services.count("/maven/evil"), 0u);

  auto version = load_version_json("1.5.2");
  ASSERT_TRUE(version);
  const fs::path natives = base::base_dir() / "instances" / "a" / "natives";
  extract_version_natives(*version, natives);
  EXPECT_TRUE(
      capture.contains(log::Level::Warn, "Skipping native jar entry with unsafe path: ../escaped.so"));
  EXPECT_TRUE(capture.contains(log::Level::Warn, "Skipping native jar entry with unsafe path: /abs.so"));
  EXPECT_EQ(testing::read_file(natives / "ok.so"), "fine");

  // Only the data folder was written to.
  EXPECT_EQ(files_under(corvane::testing::process_data_root()).count("absolute.jar"), 0u);
  for (const auto& entry : fs::directory_iterator(corvane::testing::process_data_root())) {
    EXPECT_EQ(entry.path().filename(), "data");
  }
  EXPECT_FALSE(fs::exists(base::base_dir() / "shared" / "escaped.so"));
  EXPECT_FALSE(fs::exists(base::base_dir() / "instances" / "a" / "escaped.so"));
}

}  // namespace
}  // namespace corvane::game
