// SPDX-License-Identifier: MIT
// The application host's ties to the rest of the program: repair and deletion
// consult the child registry the launch fills, and downloads take the mirror
// table from the endpoint settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/platform/process.hpp"
#include "corvane/settings/store.hpp"
#include "data_folder_fixture.hpp"
#include "instances/host.hpp"
#include "instances/lifecycle.hpp"
#include "lib/app_handle.hpp"

namespace corvane::app {
namespace {

// The program's registry: the one already registered in this test program, or
// one of its own.
ChildMap& registry() {
  if (ChildMap* managed = managed_child_map()) return *managed;
  static ChildMap own;
  manage_child_map(&own);
  return own;
}

using ChildCommandsTest = testing::DataFolderTest;

TEST_F(ChildCommandsTest, RepairRefusesAnInstanceWithARegisteredProcess) {
  add_instance("live", "Live");
  registry().insert("live", {nullptr, ::getpid(), 1, false});
  const auto refused = run_instance_repair("live");
  registry().take("live");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(refused.error().text, "Cannot repair running instance. Please stop it first.");
  EXPECT_EQ(fetch_instance("live")->status, instances::InstanceStatus::Stopped);
}

TEST_F(ChildCommandsTest, DeleteEndsTheRegisteredProcessAndCancelsOperations) {
  add_instance("doomed", "Doomed");
  std::filesystem::create_directories(base::instances_dir() / "doomed" / "saves");
  auto install = base::register_cancellation_token("instance-install-doomed");
  auto spawned = platform::Child::spawn(platform::shell_command("exec sleep 300"));
  ASSERT_TRUE(spawned.has_value());
  auto child = std::make_shared<platform::Child>(std::move(*spawned));
  const pid_t pid = child->id();
  registry().insert("doomed", {child, pid, 1, false});

  const auto deleted = delete_instance("doomed");
  EXPECT_TRUE(deleted) << deleted.error().display();
  EXPECT_FALSE(registry().contains("doomed"));
  // Ended and already waited for by the deletion.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_TRUE(install.is_cancelled());
  EXPECT_FALSE(std::filesystem::exists(base::instances_dir() / "doomed"));
  EXPECT_FALSE(fetch_instance("doomed"));
}

TEST_F(ChildCommandsTest, HostDownloadsUseTheMirrorTableOfTheSettings) {
  testing::exec_sql("DELETE FROM settings;");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kMirrorBmclapi, "https://mirror.test"));
  ASSERT_TRUE(settings::set_setting(base::endpoints::kGameData, "https://data.test"));
  ASSERT_TRUE(
      settings::set_setting("disabled_download_mirrors", R"([["Mojang", "BMCLAPI (China) — Assets"]])"));
  ASSERT_TRUE(settings::set_setting("bandwidth_limit", "250000"));
  auto downloads = app_instance_host()->download_manager();
  ASSERT_TRUE(downloads);
  EXPECT_EQ(downloads->config().bandwidth_limit, 250000u);
  const auto mirrors = downloads->mirrors().mirrors_of(download::ResourceType::Mojang);
  auto named = [&](std::string_view name) {
    return std::find_if(mirrors.begin(), mirrors.end(), [&](const auto& m) { return m.name == name; });
  };
  ASSERT_NE(named("BMCLAPI (China) — Assets"), mirrors.end());
  EXPECT_EQ(named("BMCLAPI (China) — Assets")->base_url, "https://mirror.test/assets");
  EXPECT_FALSE(named("BMCLAPI (China) — Assets")->enabled);
  EXPECT_EQ(named("Mojang (Original)")->base_url, "https://data.test");
  EXPECT_TRUE(named("BMCLAPI (China) — Libraries")->enabled);
  testing::exec_sql("DELETE FROM settings;");
}

}  // namespace
}  // namespace corvane::app
