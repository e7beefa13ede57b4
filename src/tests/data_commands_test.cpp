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
    auto channel = std::make_shared<platform::shell::AnswerChannel>([&](Answer a) { answered.set_value(a); });
    EXPECT_TRUE(dispatch_command(CommandCall{name, std::move(args), "main", channel})) << name;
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

}  // namespace
}  // namespace corvane::app
