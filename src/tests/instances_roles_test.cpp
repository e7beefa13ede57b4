// SPDX-License-Identifier: MIT
// The shared game options around a launch, and the settings look-ups the
// application's roles for the instances library answer.
#include <gtest/gtest.h>

#include "corvane/base/paths.hpp"
#include "corvane/mods/game_settings.hpp"
#include "corvane/settings/store.hpp"
#include "data_folder_fixture.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {
namespace {

using testing::exec_sql;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

class GameSettingsTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exec_sql("DELETE FROM settings;");
    fs::remove_all(base::game_settings_dir());
    instance = base::instances_dir() / "inst";
    fs::create_directories(instance);
  }
  fs::path instance;
  AppSharedGameOptions options;
  AppInstanceDefaults defaults;
};

TEST_F(GameSettingsTest, ApplyWithoutSharedFolderChangesNothing) {
  write_file(instance / "options.txt", "fov:70\n");
  ASSERT_TRUE(options.apply_game_settings(instance));
  EXPECT_EQ(read_file(instance / "options.txt"), "fov:70\n");
  EXPECT_FALSE(fs::exists(base::game_settings_dir()));
}

TEST_F(GameSettingsTest, CaptureThenApplyCarriesEnabledCategoriesAndExtraFiles) {
  // Defaults: video, sound, chat and accessibility shared; controls and language not.
  write_file(instance / "options.txt", "fov:95\nlang:de_de\nkey_key.jump:j\nchatScale:0.5\n");
  write_file(instance / "optionsof.txt", "ofFastRender:true\n");
  ASSERT_TRUE(options.capture_game_settings(instance));
  // Keys new to the shared file arrive in the source map's (byte) order.
  EXPECT_EQ(read_file(base::game_settings_dir() / "options.txt"), "chatScale:0.5\nfov:95\n");
  EXPECT_EQ(read_file(base::game_settings_dir() / "optionsof.txt"), "ofFastRender:true\n");

  const fs::path other = base::instances_dir() / "other";
  write_file(other / "options.txt", "lang:fr_fr\nfov:70\n");
  ASSERT_TRUE(options.apply_game_settings(other));
  EXPECT_EQ(read_file(other / "options.txt"), "lang:fr_fr\nfov:95\nchatScale:0.5\n");
  EXPECT_EQ(read_file(other / "optionsof.txt"), "ofFastRender:true\n");

  // Switching video sharing off keeps the instance's own value.
  ASSERT_TRUE(settings::set_setting("sync_video", "false"));
  write_file(other / "options.txt", "fov:60\n");
  ASSERT_TRUE(options.apply_game_settings(other));
  EXPECT_EQ(read_file(other / "options.txt"), "fov:60\nchatScale:0.5\n");
}

TEST_F(GameSettingsTest, HostAnswersSettingsLookups) {
  struct Case {
    std::optional<std::string> stored;
    std::int32_t expected;
  };
  for (const Case& c : {Case{std::nullopt, 2048}, Case{"4096", 4096}, Case{"40 96", 2048}, Case{"", 2048},
                        Case{"-", 2048}, Case{"0x100", 2048}, Case{"2147483648", 2048}, Case{"-512", -512}}) {
    exec_sql("DELETE FROM settings WHERE key = 'default_memory_max';");
    if (c.stored) {
      ASSERT_TRUE(settings::set_setting("default_memory_max", *c.stored));
    }
    EXPECT_EQ(defaults.default_memory_max().value(), c.expected) << c.stored.value_or("<absent>");
  }
  ASSERT_TRUE(settings::set_setting(
      "version_java_args", R"([{"pattern":" 1.20 ","args":"-Xfirst"},{"pattern":"1","args":"-Xsecond"}])"));
  EXPECT_EQ(defaults.java_args_for_version("1.20.4").value(), "-Xfirst");
  ASSERT_TRUE(settings::set_setting("version_java_args", R"([{"pattern":"1.2","args":"-Xno"}])"));
  ASSERT_TRUE(settings::set_setting("default_java_args", "-Xdefault"));
  EXPECT_EQ(defaults.java_args_for_version("1.20.4").value(), "-Xdefault");
  EXPECT_EQ(defaults.selected_gpu().value(), std::nullopt);
  ASSERT_TRUE(settings::set_setting("selected_gpu", "discrete"));
  EXPECT_EQ(defaults.selected_gpu().value(), "discrete");
  // Operations whose subsystems are not part of the program answer clearly.
  EXPECT_EQ(AppServerConsole().send_server_command("srv", "stop"),
            (instances::CommandOutcome{"stdin", "Server not running: srv", false}));
}

TEST_F(GameSettingsTest, SessionGuardsCountRunningGames) {
  const std::uint64_t before = running_games();
  AppGameSession session;
  auto first = session.game_session_guard();
  auto second = session.game_session_guard();
  EXPECT_EQ(running_games(), before + 2);
  first.reset();
  second.reset();
  EXPECT_EQ(running_games(), before);
}

}  // namespace
}  // namespace corvane::app
