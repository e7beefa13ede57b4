// SPDX-License-Identifier: MIT
// A crash in the middle of an install: the real program installs a version
// from a fixture of the game's services and is killed with SIGKILL while one
// library is half downloaded and others are still coming. Whatever sits under
// a final name then must be complete; a restart and a repair of the instance
// then finish the install from what was left.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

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
constexpr std::string_view kStalledLibrary = "org/crash/stalled/1.0/stalled-1.0.jar";

class InstallCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    publish_version();
    ASSERT_TRUE(testing::Program::write_settings(data_dir(), testing::fixture_endpoints(services_.url(""))));
    game::testing::write_fake_java(root_ / "jdk-17" / "bin" / "java", "17.0.9");
  }

  fs::path data_dir() const { return program_.data_dir(platform::shell::kIdentifier); }

  // Serves the body and notes where the install must place it.
  json serve(const std::string& path, const std::string& body, const fs::path& local) {
    services_.serve(path, body);
    expected_[local] = sha1_of(body);
    return {{"url", services_.url(path)}, {"sha1", sha1_of(body)}, {"size", body.size()}};
  }

  // A version with a client jar, libraries of a few MB (one of which the
  // server stops sending halfway) and a few hundred asset objects.
  void publish_version() {
    std::mt19937_64 rng(7);
    auto bytes = [&](std::size_t size) {
      std::string out(size, '\0');
      for (auto& c : out) c = static_cast<char>(rng());
      return out;
    };
    json objects = json::object();
    for (int i = 0; i < 300; ++i) {
      const std::string body = bytes(1000 + rng() % 15000);
      const std::string hash = sha1_of(body);
      serve("/resources/" + hash.substr(0, 2) + "/" + hash, body,
            fs::path("shared/assets/objects") / hash.substr(0, 2) / hash);
      objects[fmt::format("minecraft/crash/{}.bin", i)] = {{"hash", hash}, {"size", body.size()}};
    }
    json index =
        serve("/indexes/crash.json", json{{"objects", objects}}.dump(), "shared/assets/indexes/crash.json");
    index["id"] = "crash";
    index["totalSize"] = 0;
    json libraries = json::array();
    for (int i = 0; i < 8; ++i) {
      const std::string path =
          i == 0 ? std::string(kStalledLibrary) : fmt::format("org/crash/lib{0}/1.0/lib{0}-1.0.jar", i);
      json artifact =
          serve("/maven/" + path, bytes((1 << 20) + rng() % (3 << 20)), fs::path("shared/libraries") / path);
      artifact["path"] = path;
      libraries.push_back(
          {{"name", fmt::format("org.crash:lib{}:1.0", i)}, {"downloads", {{"artifact", artifact}}}});
    }
    services_.stall_midway("/maven/" + std::string(kStalledLibrary));
    const fs::path version_dir = fs::path("shared/versions") / kVersion;
    json client = serve("/jars/client.jar", bytes(2 << 20), version_dir / fmt::format("{}.jar", kVersion));
    services_.publish_versions({testing::release_record(kVersion, index, client, libraries)});
  }

  void start() {
    ASSERT_TRUE(program_.start(CORVANE_EXECUTABLE));
    ASSERT_EQ(
        program_.call("add_custom_java", {{"path", (root_ / "jdk-17" / "bin" / "java").string()}}).first,
        200);
  }

  // Files of the expected set that are in place; fails the test for any
  // whose content is not the expected one.
  std::size_t check_placed_files() {
    std::size_t placed = 0;
    for (const auto& [local, sha1] : expected_) {
      const fs::path path = data_dir() / local;
      if (!fs::exists(path)) continue;
      ++placed;
      EXPECT_EQ(base::sha1_file_hex(path).value_or(""), sha1) << local;
    }
    return placed;
  }

  std::vector<fs::path> partial_files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(data_dir() / "shared")) {
      if (entry.path().extension() == ".part") out.push_back(entry.path());
    }
    return out;
  }

  GameServices services_;
  corvane::testing::TempDir root_;
  testing::Program program_{root_ / "program"};
  std::map<fs::path, std::string> expected_;
};

TEST_F(InstallCrash, KilledInstallLeavesOnlyWholeFilesAndARepairFinishesIt) {
  start();
  ASSERT_EQ(program_.call("fetch_minecraft_versions", json::object()).first, 200);
  auto [status, body] =
      program_.call("create_instance", testing::vanilla_instance_request("Crash", kVersion));
  ASSERT_EQ(status, 200) << body;
  const std::string id = json::parse(body)["id"];

  // Killed once the stalled library is half on disk and half of the other
  // files were asked for: some are in place by then, some on their way.
  const fs::path stalled = data_dir() / "shared/libraries" / kStalledLibrary;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto stalled_half_written = [&] {
    std::error_code ec;
    return fs::file_size(fs::path(stalled).concat(".part"), ec) > 0 && !ec;
  };
  while (!(stalled_half_written() && services_.total() > expected_.size() / 2) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(stalled_half_written());
  program_.stop(SIGKILL);

  EXPECT_FALSE(fs::exists(stalled));
  const std::size_t placed_before = check_placed_files();
  EXPECT_LT(placed_before, expected_.size());

  services_.release_stalls();
  start();
  const std::size_t from = program_.events().size();
  ASSERT_EQ(program_.call("repair_instance", {{"id", id}}).first, 200);
  const auto ended = program_.events().wait_for_any(
      {fmt::format("event: instance-repaired\ndata: {{\"id\":\"{}\"", id), "event: instance-repair-failed\n"},
      from, std::chrono::seconds(60));
  ASSERT_EQ(ended, 0U);
  EXPECT_EQ(check_placed_files(), expected_.size());
  EXPECT_TRUE(partial_files().empty());
}

}  // namespace
}  // namespace corvane::app
