// SPDX-License-Identifier: MIT
// The storage commands as the page reaches them: through their rows, which
// decode the arguments and write the answers.
#include "corvane/storage/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

class DataCommandsTest : public testing::DataFolderTest {
 protected:
  // Runs the row's handler on this thread, whatever the row's mode.
  static base::command::Answer call(const std::string& name, nlohmann::json args) {
    const auto rows = command_rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
    EXPECT_NE(row, rows.end()) << name;
    if (row == rows.end()) return {};
    base::command::Answer answered;
    auto channel = std::make_shared<base::command::AnswerChannel>(
        [&](base::command::Answer a) { answered = std::move(a); });
    row->handler(base::command::CommandCall{name, std::move(args), "main", channel});
    EXPECT_TRUE(channel->answered()) << name;
    return answered;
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
}  // namespace corvane::storage
