// SPDX-License-Identifier: MIT
// A real Java game and a real Java server, installed from a fixture of the
// game services, launched, followed to their end and stopped.
#include "corvane/instances/launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/instances/adopt_watch.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/launch_tracker.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/shared_packs.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "launch_host.hpp"

namespace corvane::instances {
namespace {

using namespace testing;

constexpr std::string_view kLibraryPath = "org/example/greeting/1.0/greeting-1.0.jar";

constexpr std::string_view kGameSource = R"(
import java.nio.file.*;
public class Game {
  public static void main(String[] args) throws Exception {
    System.out.println("[12:00:00] [main/INFO]: Setting user: Player");
    try (var greeting = Game.class.getResourceAsStream("/greeting.txt")) {
      System.out.println("library says " + new String(greeting.readAllBytes()));
    }
    Files.createDirectories(Paths.get("logs"));
    Files.writeString(Paths.get("logs/latest.log"), "[12:00:00] [main/INFO]: Loading game\n");
    System.out.println("args " + String.join(" ", args));
    String mode = System.getenv("GAME_MODE");
    if ("quit".equals(mode)) System.exit(4);
    if ("hang".equals(mode)) Thread.sleep(60000);
    String lasts = System.getenv("GAME_MILLIS");
    Thread.sleep(lasts == null ? 800 : Long.parseLong(lasts));
    if ("crash".equals(mode)) throw new IllegalStateException("boom in render thread");
    System.out.println("[12:00:01] [Render thread/INFO]: Stopping!");
  }
}
)";

constexpr std::string_view kServerSource = R"(
import java.io.*;
public class Server {
  public static void main(String[] args) throws Exception {
    System.out.println("[12:00:00] [Server thread/INFO]: Done (1.0s)! For help, type \"help\"");
    if ("crash".equals(System.getenv("SERVER_MODE"))) { Thread.sleep(800); System.exit(2); }
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
    for (String line; (line = in.readLine()) != null;) {
      if (line.trim().equals("stop")) { System.out.println("Stopping the server"); return; }
    }
    System.exit(3);
  }
}
)";

class LaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    outside_dir();
    work_ = new TempDir();
    build_jar(work_->path() / "game", "Game", kGameSource, work_->path() / "game.jar");
    build_jar(work_->path() / "server", "Server", kServerSource, work_->path() / "server.jar");
    write_file(work_->path() / "greeting" / "greeting.txt", "hello");
    run(fmt::format("'{}/jar' --create --file '{}' -C '{}' greeting.txt", kJdk.string(),
                    (work_->path() / "greeting.jar").string(), (work_->path() / "greeting").string()));
    services_ = new game::testing::GameServices();
    publish_version();
  }
  static void TearDownTestSuite() {
    delete services_;
    delete work_;
  }

  void SetUp() override {
    reset_instances();
    host_ = std::make_shared<LaunchHost>();
  }

  // How the instance's one closed play session ended; empty when none closed.
  static std::string session_ends(const std::string& id) {
    auto outcome = conn()->query_value<std::string>(
        "SELECT outcome FROM play_sessions WHERE instance_id = ?1 AND ended_at IS NOT NULL", id);
    return outcome && *outcome ? **outcome : std::string();
  }

  static nlohmann::json served(const std::string& path, const std::string& body) {
    services_->serve(path, body);
    return {{"url", services_->url(path)}, {"sha1", game::testing::sha1_of(body)}, {"size", body.size()}};
  }

  // The game services offer the compiled game as the client jar of version
  // fx-1, the server as its server jar, and one library the game reads.
  static void publish_version() {
    game::testing::set_setting(base::endpoints::kGameMeta, services_->url(""));
    game::testing::set_setting(base::endpoints::kGameResources, services_->url("/resources/"));
    const std::string asset = R"({"language":"en"})";
    const std::string asset_hash = game::testing::sha1_of(asset);
    services_->serve("/resources/" + asset_hash.substr(0, 2) + "/" + asset_hash, asset);
    nlohmann::json index = served(
        "/indexes/fx.json",
        nlohmann::json{
            {"objects", {{"minecraft/lang/en_us.json", {{"hash", asset_hash}, {"size", asset.size()}}}}}}
            .dump());
    index["id"] = "fx";
    index["totalSize"] = asset.size();
    nlohmann::json library =
        served("/maven/" + std::string(kLibraryPath), read_file(work_->path() / "greeting.jar"));
    library["path"] = kLibraryPath;
    services_->publish_versions({{
        {"id", "fx-1"},
        {"type", "release"},
        {"assets", "fx"},
        {"assetIndex", index},
        {"downloads",
         {{"client", served("/jars/client.jar", read_file(work_->path() / "game.jar"))},
          {"server", served("/jars/server.jar", read_file(work_->path() / "server.jar"))}}},
        {"libraries", nlohmann::json::array(
                          {{{"name", "org.example:greeting:1.0"}, {"downloads", {{"artifact", library}}}}})},
        {"mainClass", "Game"},
        {"arguments",
         {{"game",
           {"--username", "${auth_player_name}", "--gameDir", "${game_directory}", "--accessToken",
            "${auth_access_token}"}},
          {"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}}}},
    }});
    ASSERT_TRUE(game::fetch_minecraft_version_manifest());
  }

  // A row as creation leaves it (installing, with its folder), brought to a
  // launchable state by the installation pipeline.
  fs::path add_instance(const std::string& id, const std::string& type, const std::string& hooks) {
    const fs::path dir = *base::instance_dir(id);
    fs::create_directories(dir);
    insert_row(id, dir.string(), type,
               fmt::format("loader = 'vanilla', version = 'fx-1', status = 'installing', java_path = '{}', "
                           "launch_hooks = '{}'",
                           (kJdk / "java").string(), hooks));
    auto installed = install_instance(*read_instance_by_id(id), *host_, *host_, {}, "install-" + id);
    EXPECT_TRUE(installed.has_value()) << installed.error().display();
    update_row(id, "status = 'stopped'");
    return dir;
  }

  // Watchers outlive a test whose game they still follow.
  static ChildRegistry& children() {
    static ChildRegistry registry;
    return registry;
  }

  Status start(const std::string& id) {
    return launch_instance(id, host_->roles(), children(), test_launch_options());
  }

  static inline TempDir* work_ = nullptr;
  // One server for the suite: the installed version record keeps its addresses.
  static inline game::testing::GameServices* services_ = nullptr;
  std::shared_ptr<LaunchHost> host_;
};

TEST_F(LaunchTest, ClientRunsWithHooksAndEndsStopped) {
  const fs::path dir = add_instance(
      "c1", "client",
      R"({"pre_launch":"echo before > pre.txt","post_exit":"echo $INST_ID > post.txt","env":{"GAME_MODE":"ok"}})");
  ASSERT_TRUE(start("c1").has_value());
  EXPECT_EQ(read_file(dir / "pre.txt"), "before\n");
  EXPECT_TRUE(children().contains("c1"));
  EXPECT_EQ(read_instance_by_id("c1")->status, InstanceStatus::Running);
  EXPECT_EQ(start("c1").error().kind, base::LauncherError::instance_already_running().kind);

  ASSERT_TRUE(host_->wait_event("live-crash-event", "stopped"));
  EXPECT_EQ(host_->statuses("c1"), (std::vector<std::string>{"running", "stopped"}));
  EXPECT_EQ(read_instance_by_id("c1")->status, InstanceStatus::Stopped);
  EXPECT_EQ(read_file(dir / "post.txt"), "c1\n");
  EXPECT_TRUE(host_->find("live-crash-event", "started"));
  EXPECT_FALSE(host_->find("live-crash-event", "crash"));
  const std::string out = read_file(dir / "logs" / "latest-stdout.log");
  EXPECT_NE(out.find("Setting user: Player"), std::string::npos);
  EXPECT_NE(out.find("library says hello"), std::string::npos);
  EXPECT_NE(out.find("--accessToken secret-token"), std::string::npos);
  EXPECT_NE(read_file(dir / "logs" / "latest.log").find("Loading game"), std::string::npos);
  EXPECT_FALSE(children().contains("c1"));
  // The launch's snapshot took the run's outcome, and its play session closed.
  auto snapshot = load_last_launch_snapshot(dir);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->was_successful, true);
  EXPECT_EQ(session_ends("c1"), "exited");
}

// A wrapper that hands the game to a Java process of its own and ends: the
// game counts as running until that process has ended, its end is no crash,
// and a stop meanwhile reaches that process.
TEST_F(LaunchTest, GameLeftRunningByItsWrapperIsFollowedToItsEnd) {
  const fs::path wrapper = work_->path() / "detach.sh";
  write_file(wrapper, "\"$@\" > detached.log 2>&1 < /dev/null &\nsleep 1\n");
  for (const bool stop : {false, true}) {
    const std::string id = stop ? "w-stop" : "w-end";
    SCOPED_TRACE(id);
    base::log::Capture capture;
    const fs::path dir = add_instance(
        id, "client",
        fmt::format(R"({{"wrapper":"/bin/sh {}","env":{{"GAME_MILLIS":"2500","GAME_MODE":"{}"}}}})",
                    wrapper.string(), stop ? "hang" : "ok"));
    auto stored_pid = [&] {
      auto pid = conn()->query_value<std::int64_t>("SELECT pid FROM instances WHERE id = ?1", id);
      return pid && *pid ? static_cast<std::uint32_t>(**pid) : 0u;
    };
    ASSERT_TRUE(start(id).has_value());
    const std::uint32_t wrapper_pid = stored_pid();
    ASSERT_NE(wrapper_pid, 0u);
    ASSERT_TRUE(LaunchHost::wait_until([&] { return stored_pid() != wrapper_pid; }));
    const std::uint32_t game_pid = stored_pid();
    EXPECT_TRUE(is_java_process(game_pid));
    EXPECT_TRUE(logged(
        capture, fmt::format("Found child JVM for instance {} with PID {} (name: java)", id, game_pid)));
    EXPECT_EQ(read_instance_by_id(id)->status, InstanceStatus::Running);
    if (stop) {
      ASSERT_TRUE(kill_instance_process(id, children(), *host_, *host_).has_value());
    }

    ASSERT_TRUE(host_->wait_status(id, "stopped"));
    // The game had ended before the instance counted as stopped (its process
    // may stay behind uncollected: that counts as ended).
    EXPECT_EQ(read_file(dir / "detached.log").find("Stopping!") != std::string::npos, !stop);
    EXPECT_TRUE(logged(capture, fmt::format("Child JVM PID {} for instance {} has exited", game_pid, id)));
    EXPECT_EQ(host_->statuses(id), (std::vector<std::string>{"running", "stopped"}));
    auto snapshot = load_last_launch_snapshot(dir);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->was_successful, true);
  }
  EXPECT_FALSE(host_->find("live-crash-event", "crash"));
}

TEST_F(LaunchTest, CrashingClientReportsTheCrashWithItsOutput) {
  add_instance("c2", "client", R"({"env":{"GAME_MODE":"crash"}})");
  ASSERT_TRUE(start("c2").has_value());
  ASSERT_TRUE(host_->wait_status("c2", "crashed"));
  auto crash = host_->find("live-crash-event", "crash");
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->payload["instance_id"], "c2");
  EXPECT_NE(crash->payload["output"].get<std::string>().find("Setting user"), std::string::npos);
  // The problems are the host's analysis of this crash.
  ASSERT_EQ(crash->payload["problems"].size(), 1u);
  EXPECT_EQ(crash->payload["problems"][0]["id"], "analysed_c2");
  EXPECT_EQ(crash->payload["problems"][0]["log_line"], crash->payload["output"]);
  EXPECT_EQ(read_instance_by_id("c2")->status, InstanceStatus::Error);
  auto snapshot = load_last_launch_snapshot(*base::instance_dir("c2"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->was_successful, false);
  EXPECT_NE(read_file(*base::instance_dir("c2") / "logs" / "latest-stderr.log").find("boom in render thread"),
            std::string::npos);
  // Its play session closed as a crash, not as an ordinary exit.
  EXPECT_EQ(session_ends("c2"), "crashed");
}

TEST_F(LaunchTest, StopsEndARunningGameAsARequestedStop) {
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> stops{
      {"stop",
       [&](const std::string& id) { ASSERT_TRUE(kill_instance_process(id, children(), *host_, *host_)); }},
      {"delete", [&](const std::string& id) { stop_registered_child(children(), id); }},
  };
  for (const auto& [name, stop] : stops) {
    const std::string id = "c3-" + name;
    add_instance(id, "client", R"({"env":{"GAME_MODE":"hang"}})");
    ASSERT_TRUE(start(id).has_value());
    stop(id);
    ASSERT_TRUE(host_->wait_status(id, "stopped")) << name;
    EXPECT_EQ(host_->statuses(id), (std::vector<std::string>{"running", "stopped"})) << name;
    EXPECT_FALSE(children().contains(id));
    EXPECT_EQ(read_instance_by_id(id)->status, InstanceStatus::Stopped);
    EXPECT_EQ(kill_instance_process(id, children(), *host_, *host_).error().kind,
              base::LauncherError::instance_not_running().kind);
  }
  EXPECT_FALSE(host_->find("live-crash-event", "crash"));
}

// The shared store's packs lie in a client's folder only while its game
// runs: a stop takes them out again, and so does a start whose game quits at
// once. A pack of the instance's own under the same name stays untouched.
TEST_F(LaunchTest, SharedPacksLieInTheClientOnlyWhileItsGameRuns) {
  write_file(base::shared_resourcepacks_dir() / "Shared.zip", "shared pack");
  write_file(base::shared_shaderpacks_dir() / "Own.zip", "shared shader");
  const fs::path running = add_instance("c5", "client", R"({"env":{"GAME_MODE":"hang"}})");
  write_file(running / "shaderpacks" / "Own.zip", "mine");
  ASSERT_TRUE(start("c5").has_value());
  EXPECT_EQ(read_file(running / "resourcepacks" / "Shared.zip"), "shared pack");
  EXPECT_TRUE(fs::exists(running / kSharedPackIndex));
  ASSERT_TRUE(kill_instance_process("c5", children(), *host_, *host_));
  ASSERT_TRUE(host_->wait_status("c5", "stopped"));
  EXPECT_FALSE(fs::exists(running / "resourcepacks" / "Shared.zip"));
  EXPECT_FALSE(fs::exists(running / kSharedPackIndex));
  EXPECT_EQ(read_file(running / "shaderpacks" / "Own.zip"), "mine");

  const fs::path quitting = add_instance("c6", "client", R"({"env":{"GAME_MODE":"quit"}})");
  auto started = start("c6");
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().display().find("код выхода: 4"), std::string::npos);
  EXPECT_FALSE(fs::exists(quitting / "resourcepacks" / "Shared.zip"));
  EXPECT_FALSE(fs::exists(quitting / "shaderpacks" / "Own.zip"));
  EXPECT_FALSE(fs::exists(quitting / kSharedPackIndex));
  fs::remove_all(base::shared_resourcepacks_dir() / "Shared.zip");
  fs::remove_all(base::shared_shaderpacks_dir() / "Own.zip");
}

// A game left running by an earlier run is followed by its stored pid; a
// stop kills it only while the pid is still a Java process.
TEST_F(LaunchTest, AdoptedGameIsWatchedAndStoppedByItsPid) {
  // Started from a shell that ends at once, so the game is no child of this
  // program, as a game of an earlier run isn't.
  auto shell = platform::Child::spawn([&] {
    auto spec =
        platform::shell_command(fmt::format("GAME_MODE=hang '{}' -cp '{}' Game >/dev/null & echo $!",
                                            (kJdk / "java").string(), (work_->path() / "game.jar").string()));
    spec.working_dir = add_instance("a1", "client", "{}");
    spec.stdout_mode = platform::Stdio::Pipe;
    return spec;
  }());
  ASSERT_TRUE(shell.has_value());
  auto printed = shell->wait_with_output(std::nullopt);
  ASSERT_TRUE(printed.has_value());
  const auto pid = static_cast<std::uint32_t>(std::stoul(printed->stdout_bytes));
  update_row("a1", fmt::format("status = 'running', pid = {}", pid));
  ASSERT_TRUE(LaunchHost::wait_until([&] { return is_java_process(pid); }));
  watch_adopted_process(host_->roles(), AdoptedSession{"a1", "A", pid, true}, std::nullopt,
                        std::chrono::milliseconds(50));
  ASSERT_TRUE(kill_instance_process("a1", children(), *host_, *host_).has_value());
  ASSERT_TRUE(host_->wait_status("a1", "stopped"));
  EXPECT_FALSE(is_process_alive(pid) && is_java_process(pid));
  EXPECT_EQ(read_instance_by_id("a1")->status, InstanceStatus::Stopped);

  // A pid that now belongs to another program is left alone; the row is reset.
  add_instance("a2", "server", "{}");
  auto other = platform::Child::spawn(platform::shell_command("exec sleep 30"));
  ASSERT_TRUE(other.has_value());
  update_row("a2", fmt::format("status = 'running', pid = {}", other->id()));
  ASSERT_TRUE(force_kill_server_process("a2", children(), *host_, host_, base::rt::workers()).has_value());
  EXPECT_TRUE(is_process_alive(static_cast<std::uint32_t>(other->id())));
  EXPECT_EQ(read_instance_by_id("a2")->status, InstanceStatus::Stopped);
  EXPECT_TRUE(host_->wait_status("a2", "stopped"));
  other->kill();
  EXPECT_EQ(force_kill_server_process("a2", children(), *host_, host_, base::rt::workers()).error().kind,
            base::LauncherError::instance_not_running().kind);
}

TEST_F(LaunchTest, FailingPreLaunchHookStartsNothing) {
  add_instance("c4", "client", R"({"pre_launch":"exit 4"})");
  auto failed = start("c4");
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().display().find("4"), std::string::npos);
  EXPECT_FALSE(children().contains("c4"));
  EXPECT_TRUE(host_->statuses("c4").empty());
  EXPECT_TRUE(host_->all("live-crash-event").empty());
  EXPECT_EQ(read_instance_by_id("c4")->status, InstanceStatus::Stopped);
}

TEST_F(LaunchTest, ServerNeedsItsEulaAndStopsGracefully) {
  const fs::path dir = add_instance("s1", "server", "{}");
  write_file(dir / "server.properties", "server-port=0\n");
  // The installation wrote an EULA that is not accepted.
  EXPECT_FALSE(start("s1").has_value());
  for (std::string_view eula : {"eula=false\n", "#eula=true\neula=false\n"}) {
    write_file(dir / "eula.txt", eula);
    EXPECT_FALSE(start("s1").has_value()) << eula;
  }
  write_file(dir / "eula.txt", "#By changing the setting below to TRUE\neula=true\n");
  ASSERT_TRUE(start("s1").has_value());
  ASSERT_TRUE(LaunchHost::wait_until([&] { return host_->has_console("s1"); }));
  ASSERT_TRUE(graceful_stop_server("s1", *host_, *host_).has_value());
  ASSERT_TRUE(host_->wait_status("s1", "stopped"));
  EXPECT_EQ(host_->statuses("s1"), (std::vector<std::string>{"running", "stopping", "stopped"}));
  EXPECT_NE(read_file(dir / "logs" / "latest-stdout.log").find("Stopping the server"), std::string::npos);
}

TEST_F(LaunchTest, CrashingServerRestartsThreeTimesThenGivesUp) {
  const fs::path dir = add_instance("s2", "server", R"({"env":{"SERVER_MODE":"crash"}})");
  update_row("s2", "auto_restart = 1");
  write_file(dir / "server.properties", "server-port=0\n");
  write_file(dir / "eula.txt", "eula=true\n");
  ASSERT_TRUE(start("s2").has_value());
  ASSERT_TRUE(host_->wait_status("s2", "crashed"));
  std::vector<bool> gave_up;
  for (const auto& e : host_->all("server-auto-restart")) {
    EXPECT_EQ(e["instance_id"], "s2");
    gave_up.push_back(e["gave_up"]);
  }
  EXPECT_EQ(gave_up, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(host_->statuses("s2"), (std::vector<std::string>{"running", "restarting", "running", "restarting",
                                                             "running", "restarting", "running", "crashed"}));
  EXPECT_EQ(read_instance_by_id("s2")->status, InstanceStatus::Error);
}

TEST_F(LaunchTest, GracefulStopNeedsAConsole) {
  EXPECT_EQ(graceful_stop_server("nothing", *host_, *host_).error(), "Server not running: nothing");
  EXPECT_TRUE(host_->events().empty());
}

}  // namespace
}  // namespace corvane::instances
