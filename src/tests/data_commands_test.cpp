// SPDX-License-Identifier: MIT
// The data-folder commands as the page reaches them, through the dispatcher.
#include <gtest/gtest.h>

#include <future>

#include "data_folder_fixture.hpp"
#include "lib/dispatch.hpp"

namespace corvane::app {
namespace {

class DataCommandsTest : public testing::DataFolderTest {
 protected:
  static Answer call(const std::string& name, nlohmann::json args) {
    std::promise<Answer> answered;
    auto channel = std::make_shared<base::command::AnswerChannel>([&](Answer a) { answered.set_value(a); });
    EXPECT_TRUE(program_commands().dispatch(CommandCall{name, std::move(args), "main", channel})) << name;
    return answered.get_future().get();
  }
};

TEST_F(DataCommandsTest, CommandsAnswerTheirJsonAndRefuseBadArguments) {
  auto paths = call("get_app_paths", nlohmann::json::object());
  ASSERT_TRUE(paths.ok);
  EXPECT_TRUE(paths.json.starts_with(R"({"base":")")) << paths.json;

  EXPECT_EQ(call("get_background_image_path", nlohmann::json::object()).json, "null");

  testing::write_file(base::logs_dir() / "launcher_1.log", "[d t INFO x] hello\n");
  auto tail = call("tail_launcher_logs", {{"fromLine", 0}, {"limit", nullptr}});
  ASSERT_TRUE(tail.ok);
  EXPECT_EQ(tail.json, R"([[{"timestamp":"d t","level":"INFO","target":"x","message":"hello"}],1])");
  auto fraction = call("tail_launcher_logs", {{"fromLine", 5.0}});
  EXPECT_FALSE(fraction.ok);
  EXPECT_TRUE(fraction.json.starts_with(R"("invalid args `fromLine` for command `tail_launcher_logs`: )"))
      << fraction.json;

  auto outside = call("stat_files_batch", {{"paths", {"/etc/passwd"}}});
  EXPECT_FALSE(outside.ok);
  EXPECT_EQ(nlohmann::json::parse(outside.json)["code"], "INVALID_CONFIG");

  auto unknown = call("open_app_folder", {{"folderType", "database"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(nlohmann::json::parse(unknown.json)["details"], "Unknown folder type: database");
}

TEST_F(DataCommandsTest, JavaCommandsAskTheRuntimeFeatureWhichMajorAnInstanceNeeds) {
  testing::exec_sql(
      "INSERT INTO java_installations (version, path, is_auto_installed, installed_at) VALUES "
      "('17', '/j17', 1, 'now'), ('8', '/j8', 1, 'now')");
  testing::write_file(base::java_dir() / "java-8" / "bin" / "java", "12345");
  add_instance("a", "A", "1.20.1");  // needs Java 17

  auto breakdown =
      nlohmann::json::parse(call("get_shared_resources_breakdown", nlohmann::json::object()).json);
  ASSERT_EQ(breakdown["java_versions"].size(), 2u);
  EXPECT_EQ(breakdown["java_versions"][1]["version"], "17");
  EXPECT_EQ(breakdown["java_versions"][1]["used_by_instances"], nlohmann::json::array({"A"}));
  EXPECT_EQ(breakdown["total_unused_size"], 5);

  auto used = call("cleanup_java_version", {{"version", "17"}});
  EXPECT_FALSE(used.ok);
  EXPECT_EQ(nlohmann::json::parse(used.json)["details"], "Java version 17 is used by instances: A");
  EXPECT_FALSE(call("cleanup_java_version", nlohmann::json::object()).ok);

  auto all = call("cleanup_all_unused_java", nlohmann::json::object());
  ASSERT_TRUE(all.ok) << all.json;
  EXPECT_EQ(all.json, "5");
  EXPECT_FALSE(std::filesystem::exists(base::java_dir() / "java-8"));
}

}  // namespace
}  // namespace corvane::app
