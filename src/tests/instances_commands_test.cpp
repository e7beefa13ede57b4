// SPDX-License-Identifier: MIT
// The instance file, picture and folder commands as the page reaches them.
#include <gtest/gtest.h>

#include <future>

#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "data_folder_fixture.hpp"
#include "dispatch/dispatch.hpp"
#include "instances_wiring.hpp"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

class InstanceFileCommandsTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    testing::connected_child_map();
    dir_ = base::instances_dir() / "i1";
    fs::create_directories(dir_);
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn && (*conn)->execute_batch("DELETE FROM instances;"));
    ASSERT_TRUE((*conn)->execute(
        "INSERT INTO instances (id, name, version, loader, instance_type, dir, created_at, updated_at) "
        "VALUES ('i1', 'One', '1.20.1', 'fabric', 'client', ?1, 'c', 'u')",
        dir_.string()));
  }
  static Answer call(const std::string& name, nlohmann::json args) {
    std::promise<Answer> answered;
    auto channel = std::make_shared<base::command::AnswerChannel>([&](Answer a) { answered.set_value(a); });
    EXPECT_TRUE(program_commands().dispatch(CommandCall{name, std::move(args), "main", channel})) << name;
    return answered.get_future().get();
  }
  static nlohmann::json error_of(const Answer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    return nlohmann::json::parse(answer.json);
  }

  fs::path dir_;
};

TEST_F(InstanceFileCommandsTest, GetInstanceAnswersTheRecordOrItsAbsence) {
  auto found = call("get_instance", {{"id", "i1"}});
  ASSERT_TRUE(found.ok) << found.json;
  EXPECT_TRUE(found.json.starts_with(R"({"id":"i1","name":"One","game_type":"minecraft")")) << found.json;
  EXPECT_EQ(error_of(call("get_instance", {{"id", "nope"}}))["code"], "INSTANCE_NOT_FOUND");
  EXPECT_EQ(
      call("get_instance", nlohmann::json::object()).json,
      R"("invalid args `id` for command `get_instance`: command get_instance missing required key id")");
}

TEST_F(InstanceFileCommandsTest, DuplicateAnswersTheNewRecordWithItsOwnFolder) {
  fs::create_directories(dir_ / "saves" / "World");
  auto copied = call("duplicate_instance", {{"instanceId", "i1"}, {"newName", "Two"}});
  ASSERT_TRUE(copied.ok) << copied.json;
  const auto record = nlohmann::json::parse(copied.json);
  EXPECT_EQ(record["name"], "Two");
  EXPECT_NE(record["id"], "i1");
  EXPECT_TRUE(fs::is_directory(fs::path(record["dir"].get<std::string>()) / "saves" / "World"));
  EXPECT_EQ(error_of(call("duplicate_instance", {{"instanceId", "nope"}, {"newName", "X"}}))["code"],
            "INSTANCE_NOT_FOUND");
}

TEST_F(InstanceFileCommandsTest, PictureCommandsAnswerThePathOrNull) {
  EXPECT_EQ(call("get_instance_image", {{"id", "i1"}}).json, "null");
  testing::write_file(dir_ / "chosen.webp", "webp");
  EXPECT_EQ(call("set_instance_image", {{"id", "i1"}, {"imagePath", (dir_ / "chosen.webp").string()}}).json,
            "null");
  EXPECT_EQ(call("get_instance_image", {{"id", "i1"}}).json,
            nlohmann::json((dir_ / "instance_icon.png").string()).dump());
  EXPECT_EQ(call("remove_instance_image", {{"id", "i1"}}).json, "null");
  EXPECT_EQ(call("get_instance_image", {{"id", "i1"}}).json, "null");
}

TEST_F(InstanceFileCommandsTest, ScreenshotsListAndDeleteByName) {
  testing::write_file(dir_ / "screenshots/shot.png", "png");
  auto listed = call("list_instance_screenshots", {{"instanceId", "i1"}});
  ASSERT_TRUE(listed.ok) << listed.json;
  auto shots = nlohmann::json::parse(listed.json);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(listed.json.starts_with(R"([{"fileName":"shot.png","path":")")) << listed.json;
  EXPECT_EQ(shots[0]["size"], 3);

  auto refused = error_of(call("delete_instance_screenshot", {{"instanceId", "i1"}, {"fileName", "../x"}}));
  EXPECT_EQ(refused["code"], "INVALID_CONFIG");
  EXPECT_EQ(call("delete_instance_screenshot", {{"instanceId", "i1"}, {"fileName", "shot.png"}}).json,
            "null");
  EXPECT_EQ(call("list_instance_screenshots", {{"instanceId", "i1"}}).json, "[]");
}

TEST_F(InstanceFileCommandsTest, OpeningCommandsCheckPathsBeforeTheDesktop) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"open_instance_folder", {{"id", "i1"}, {"subfolder", "../.."}}, "INVALID_CONFIG"},
      {"open_instance_folder", {{"id", "i1"}, {"subfolder", "saves"}}, "NOT_FOUND"},
      {"open_file_in_editor", {{"instanceId", "i1"}, {"relativePath", "a/../b"}}, "INVALID_CONFIG"},
      {"reveal_instance_file", {{"instanceId", "i1"}, {"relativePath", "missing.txt"}}, "NOT_FOUND"},
      {"open_file_in_vscode", {{"instanceId", "i1"}, {"relativePath", "/etc"}}, "INVALID_CONFIG"},
      {"open_folder_in_vscode", {{"instanceId", "nope"}}, "INSTANCE_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(call(c.command, c.args))["code"], c.code) << c.command << " " << c.args.dump();
  }
}

}  // namespace
}  // namespace corvane::app
