// SPDX-License-Identifier: MIT
// The main road from the page: the real program, started headless with a
// private data folder and its endpoint settings pointed at a fixture of the
// game's services, creates an instance over the bridge, installs it in the
// background with its progress on the event stream, lists it installed and
// deletes it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/platform/shell/config.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "corvane/testing/program.hpp"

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
  services.publish_versions({testing::release_record(
      kVersion, asset_index, served("/jars/client.jar", "client jar bytes"),
      json::array({{{"name", "org.lwjgl:lwjgl:3.3.1"}, {"downloads", {{"artifact", library}}}}}))});
}

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (publish_before_start_) publish_version(services_);
    // Every service at the fixture, written before the start as a user would.
    ASSERT_TRUE(testing::Program::write_settings(program_.data_dir(platform::shell::kIdentifier),
                                                 testing::fixture_endpoints(services_.url(""))));
    game::testing::write_fake_java(root_ / "jdk-17" / "bin" / "java", "17.0.9");
    ASSERT_TRUE(program_.start(CORVANE_EXECUTABLE));
  }

  std::pair<int, std::string> call(std::string_view name, const json& args) const {
    return program_.call(name, args);
  }

  bool publish_before_start_ = true;
  GameServices services_;
  corvane::testing::TempDir root_;
  testing::Program program_{root_.path()};
  testing::EventStream& events_ = program_.events();
};

TEST_F(MainRoad, CreateInstallListAndDeleteOverTheBridge) {
  const std::string java = (root_ / "jdk-17" / "bin" / "java").string();
  ASSERT_EQ(call("add_custom_java", {{"path", java}}).first, 200);
  // The creation form lists the versions first, which fills the version cache.
  auto versions = call("fetch_minecraft_versions", json::object());
  ASSERT_EQ(versions.first, 200) << versions.second;
  EXPECT_EQ(json::parse(versions.second)[0]["id"], kVersion);

  auto [status, body] = call("create_instance", testing::vanilla_instance_request("Road", kVersion));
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
