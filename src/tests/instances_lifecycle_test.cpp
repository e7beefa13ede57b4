// SPDX-License-Identifier: MIT
// The instance commands as the page reaches them, through the dispatcher.
#include <gtest/gtest.h>

#include <future>

#include "corvane/db/pool.hpp"
#include "data_folder_fixture.hpp"
#include "dispatch/dispatch.hpp"

namespace corvane::app {
namespace {

class InstanceCommandsTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn && (*conn)->execute_batch("DELETE FROM instance_groups; DELETE FROM instances;"));
  }
  static Answer call(const std::string& name, nlohmann::json args) {
    std::promise<Answer> answered;
    auto channel = std::make_shared<base::command::AnswerChannel>([&](Answer a) { answered.set_value(a); });
    EXPECT_TRUE(program_commands().dispatch(CommandCall{name, std::move(args), "main", channel})) << name;
    return answered.get_future().get();
  }
};

TEST_F(InstanceCommandsTest, ListUpdateAndGroupsAnswerJson) {
  EXPECT_EQ(call("list_instances", nlohmann::json::object()).json, "[]");
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE((*conn)->execute(
      "INSERT INTO instances (id, name, version, loader, instance_type, dir, created_at, updated_at) "
      "VALUES ('i1', 'One', '1.20.1', 'forge', 'client', '/x/i1', 'c', 'u')"));

  auto updated = call("update_instance", {{"id", "i1"}, {"updates", {{"notes", "hello"}}}});
  ASSERT_TRUE(updated.ok) << updated.json;
  auto json = nlohmann::json::parse(updated.json);
  EXPECT_EQ(json["notes"], "hello");
  EXPECT_EQ(json["loader"], "forge");
  EXPECT_TRUE(updated.json.starts_with(R"({"id":"i1","name":"One")")) << updated.json;

  auto bad = call("update_instance", {{"id", "i1"}, {"updates", {{"memory_min", "lots"}}}});
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.json.starts_with(R"("invalid args `updates` for command `update_instance`: )")) << bad.json;

  auto listed = nlohmann::json::parse(call("list_instances", nlohmann::json::object()).json);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], "i1");

  auto group = call("create_instance_group", {{"name", " Friends "}});
  ASSERT_TRUE(group.ok) << group.json;
  const std::string group_id = nlohmann::json::parse(group.json)["id"];
  EXPECT_EQ(
      call("set_instance_group_membership", {{"groupId", group_id}, {"instanceId", "i1"}, {"member", true}})
          .json,
      "null");
  EXPECT_EQ(call("list_instance_groups", nlohmann::json::object()).json,
            R"([{"id":")" + group_id + R"(","name":"Friends","sort_order":0,"instance_ids":["i1"]}])");
  auto missing = call("delete_instance_group", {{"id", "nope"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(nlohmann::json::parse(missing.json)["code"], "NOT_FOUND");
}

}  // namespace
}  // namespace corvane::app
