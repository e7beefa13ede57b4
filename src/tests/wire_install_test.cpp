// SPDX-License-Identifier: MIT
// The main road from the page: the real program, started headless with a
// private data folder and its endpoint settings pointed at a fixture of the
// game's services, creates an instance over the bridge, installs it in the
// background with its progress on the event stream, lists it installed and
// deletes it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "../../corvane-game/tests/game_fixture.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/platform/shell/config.hpp"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using game::testing::GameServices;
using game::testing::sha1_of;
using nlohmann::json;

constexpr std::string_view kVersion = "1.20.1";

// Serves one game version with a client jar, one library and one asset.
void publish_version(GameServices& services) {
  auto served = [&](const std::string& path, const std::string& body) {
    services.serve(path, body);
    return json{{"url", services.url(path)}, {"sha1", sha1_of(body)}, {"size", body.size()}};
  };
  const std::string asset = "{\"language\":\"en\"}";
  const std::string asset_hash = sha1_of(asset);
  services.serve("/resources/" + asset_hash.substr(0, 2) + "/" + asset_hash, asset);
  json asset_index = served(
      "/indexes/5.json",
      json{{"objects", {{"minecraft/lang/en_us.json", {{"hash", asset_hash}, {"size", asset.size()}}}}}}
          .dump());
  asset_index["id"] = "5";
  asset_index["totalSize"] = asset.size();
  json library = served("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl classes");
  library["path"] = "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar";
  services.publish_versions({{{"id", kVersion},
                              {"type", "release"},
                              {"assets", "5"},
                              {"assetIndex", asset_index},
                              {"downloads", {{"client", served("/jars/client.jar", "client jar bytes")}}},
                              {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
                              {"libraries", json::array({{{"name", "org.lwjgl:lwjgl:3.3.1"},
                                                          {"downloads", {{"artifact", library}}}}})},
                              {"mainClass", "net.minecraft.client.main.Main"},
                              {"arguments", {{"game", json::array()}, {"jvm", json::array()}}}}});
}

// The text of the program's event stream, with a wait for a piece of it.
class EventStream {
 public:
  void append(const char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    text_.append(data, size);
    changed_.notify_all();
  }
  // The bound only keeps a broken test from hanging the suite.
  bool wait_for(std::string_view piece) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return text_.find(piece) != std::string::npos; });
  }
  // The payloads of every event of the name, in order.
  std::vector<json> of(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    const std::string head = fmt::format("event: {}\ndata: ", name);
    for (auto at = text_.find(head); at != std::string::npos; at = text_.find(head, at + 1)) {
      const auto start = at + head.size();
      out.push_back(json::parse(text_.substr(start, text_.find('\n', start) - start)));
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (publish_before_start_) publish_version(services_);
    data_dir_ = root_ / "data" / platform::shell::kIdentifier;
    fs::create_directories(data_dir_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "run");
    write_settings();
    game::testing::write_fake_java(root_ / "jdk-17" / "bin" / "java", "17.0.9");
    start_program();
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (events_reader_.joinable()) events_reader_.join();
    if (out_) std::fclose(out_);
  }

  // Every service at the fixture, written before the start as a user would.
  void write_settings() {
    const std::string db_path = (data_dir_ / "launcher.db").string();
    ASSERT_TRUE(db::init_database(db_path));
    auto conn = db::Connection::open(db_path, db::kPoolOpenFlags);
    ASSERT_TRUE(conn) << conn.error().display();
    for (const auto& endpoint : base::endpoints::kEndpoints) {
      const std::string address =
          endpoint.key == base::endpoints::kGameResources ? services_.url("/resources/") : services_.url("");
      ASSERT_TRUE(
          conn->execute("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)",
                        endpoint.key, address, "2024-01-01T00:00:00Z"));
    }
  }

  void start_program() {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> env = {"HOME=" + (root_ / "home").string(),
                                    "XDG_DATA_HOME=" + (root_ / "data").string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                    "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                                    "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(CORVANE_EXECUTABLE), const_cast<char*>("--headless"), nullptr};
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ASSERT_EQ(rc, 0);
    out_ = ::fdopen(pipe_fds[0], "r");
    // "Corvane listening on http://127.0.0.1:<port>/?token=<token>"
    char line[512] = {};
    std::string text;
    while (std::fgets(line, sizeof line, out_) != nullptr) {
      text = line;
      if (text.starts_with("Corvane listening on ")) break;
    }
    const auto port_at = text.find("127.0.0.1:");
    const auto token_at = text.find("token=");
    ASSERT_NE(port_at, std::string::npos) << text;
    ASSERT_NE(token_at, std::string::npos) << text;
    port_ = std::stoi(text.substr(port_at + 10));
    token_ = text.substr(token_at + 6);
    while (!token_.empty() && (token_.back() == '\n' || token_.back() == '\r')) token_.pop_back();

    events_reader_ = std::thread([this] {
      httplib::Client cli("127.0.0.1", port_);
      cli.Get("/events", {{"Authorization", "Bearer " + token_}}, [this](const char* data, std::size_t n) {
        events_.append(data, n);
        return true;
      });
    });
    ASSERT_TRUE(events_.wait_for(": connected\n\n"));
  }

  std::pair<int, std::string> call(std::string_view name, const json& args) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(std::chrono::seconds(60));
    auto res = cli.Post(fmt::format("/ipc/{}", name), {{"Authorization", "Bearer " + token_}}, args.dump(),
                        "application/json");
    if (!res) return {0, ""};
    return {res->status, res->body};
  }

  bool publish_before_start_ = true;
  GameServices services_;
  testing::TempDir root_;
  fs::path data_dir_;
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
  std::string token_;
  std::thread events_reader_;
  EventStream events_;
};

TEST_F(MainRoad, CreateInstallListAndDeleteOverTheBridge) {
  const std::string java = (root_ / "jdk-17" / "bin" / "java").string();
  ASSERT_EQ(call("add_custom_java", {{"path", java}}).first, 200);
  // The creation form lists the versions first, which fills the version cache.
  auto versions = call("fetch_minecraft_versions", json::object());
  ASSERT_EQ(versions.first, 200) << versions.second;
  EXPECT_EQ(json::parse(versions.second)[0]["id"], kVersion);

  auto [status, body] = call("create_instance", {{"req",
                                                  {{"name", "Road"},
                                                   {"game_type", "minecraft"},
                                                   {"version", kVersion},
                                                   {"loader", "vanilla"},
                                                   {"loader_version", nullptr},
                                                   {"instance_type", "client"},
                                                   {"memory_min", 512},
                                                   {"memory_max", 2048},
                                                   {"java_args", nullptr},
                                                   {"game_args", nullptr},
                                                   {"port", nullptr},
                                                   {"username", nullptr},
                                                   {"notes", nullptr}}}});
  ASSERT_EQ(status, 200) << body;
  const json created = json::parse(body);
  const std::string id = created["id"];
  EXPECT_EQ(created["status"], "installing");
  EXPECT_EQ(created["name"], "Road");

  ASSERT_TRUE(events_.wait_for("event: instance-created\n"));
  const auto finished = events_.of("instance-created");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0]["id"], id);
  std::vector<std::string> steps;
  for (const json& p : events_.of("instance-install-progress")) {
    if (p["id"] == id) steps.push_back(p["step"]);
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "java");
  EXPECT_EQ(steps.back(), "complete");
  EXPECT_FALSE(events_.of("download-progress").empty());

  auto listed = json::parse(call("list_instances", json::object()).second);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["status"], "stopped");
  const auto got = call("get_instance", {{"id", id}});
  EXPECT_EQ(got.first, 200);
  EXPECT_EQ(json::parse(got.second)["status"], "stopped");

  const fs::path folder = listed[0]["dir"].get<std::string>();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(call("delete_instance", {{"id", id}}), std::make_pair(200, std::string("null")));
  EXPECT_EQ(call("list_instances", json::object()).second, "[]");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(json::parse(call("get_instance", {{"id", id}}).second)["code"], "INSTANCE_NOT_FOUND");
}

// The version list is not cached when the page creates an instance right
// after the start: the start's refresh failed (or has not finished yet).
class FirstStart : public MainRoad {
 protected:
  FirstStart() { publish_before_start_ = false; }
};

TEST_F(FirstStart, AnInstanceCreatedBeforeTheVersionListIsCachedStillInstalls) {
  publish_version(services_);
  const std::string java = (root_ / "jdk-17" / "bin" / "java").string();
  ASSERT_EQ(call("add_custom_java", {{"path", java}}).first, 200);
  auto [status, body] = call("create_instance", {{"req",
                                                  {{"name", "Early"},
                                                   {"game_type", "minecraft"},
                                                   {"version", kVersion},
                                                   {"loader", "vanilla"},
                                                   {"instance_type", "client"},
                                                   {"memory_min", 512},
                                                   {"memory_max", 2048}}}});
  ASSERT_EQ(status, 200) << body;
  const std::string id = json::parse(body)["id"];
  ASSERT_TRUE(events_.wait_for("event: instance-created\n"));
  EXPECT_TRUE(events_.of("instance-creation-failed").empty());
  EXPECT_EQ(json::parse(call("get_instance", {{"id", id}}).second)["status"], "stopped");
}

TEST_F(MainRoad, BadCreationRequestsNeverReachTheBody) {
  auto [status, body] = call("create_instance", {{"req", {{"name", "No version"}}}});
  EXPECT_EQ(status, 400);
  EXPECT_TRUE(body.starts_with(R"("invalid args `req` for command `create_instance`: )")) << body;
  EXPECT_EQ(call("list_instances", json::object()).second, "[]");
  EXPECT_EQ(call("install_java", {{"version", "17"}}).first, 400);
}

}  // namespace
}  // namespace corvane::app
