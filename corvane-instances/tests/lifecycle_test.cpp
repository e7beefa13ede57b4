// SPDX-License-Identifier: MIT
#include "corvane/instances/lifecycle.hpp"

#include <gtest/gtest.h>

#include <future>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/instances/folder_copy.hpp"
#include "corvane/instances/store.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_instances(); }
  // Background installations outlive their last event by a little; the test
  // program must not end under them.
  void TearDown() override { EXPECT_TRUE(base::rt::workers().wait_quiet(std::chrono::seconds(30))); }
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  RecordingConsole console;
};

CreateInstanceRequest request(std::string loader = "fabric", std::string type = "client") {
  CreateInstanceRequest r;
  r.name = "Pack";
  r.version = "1.20.1";
  r.loader = std::move(loader);
  r.instance_type = std::move(type);
  r.username = " \t ";
  return r;
}

InstallPipeline succeeding() {
  return
      [](const Instance&, const base::rt::CancellationToken&, const std::string&) { return base::Status{}; };
}

TEST_F(LifecycleTest, CreationStoresTheRowMakesTheFoldersAndAnnouncesTheInstallation) {
  auto created = create_instance(request("FABRIC", "Server"), events, succeeding());
  ASSERT_TRUE(created.has_value()) << created.error().display();
  EXPECT_EQ(created->id.size(), 12u);
  EXPECT_EQ(created->status, InstanceStatus::Installing);
  EXPECT_EQ(created->loader, LoaderType::Fabric);
  EXPECT_FALSE(created->is_server());
  EXPECT_FALSE(created->username.has_value());
  EXPECT_EQ(created->java_version, std::optional<std::string>("17"));
  EXPECT_EQ(created->created_at, created->updated_at);
  for (const char* sub : {"mods", "config", "logs", "saves", "resourcepacks", "shaderpacks", "screenshots"}) {
    EXPECT_TRUE(fs::is_directory(fs::path(created->dir) / sub)) << sub;
  }

  auto done = events->wait_for("instance-created");
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->payload, (nlohmann::json{{"id", created->id}, {"name", "Pack"}}));
  const auto names = events->names();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "instance-creating");
  EXPECT_EQ(names[1], "instance-operation-started");
  EXPECT_EQ(events->events()[1].payload["operation_id"], "instance-install-" + created->id);

  ASSERT_TRUE(base::rt::workers().wait_quiet(std::chrono::seconds(30)));
  auto stored = read_instance_by_id(created->id);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->status, InstanceStatus::Stopped);
  EXPECT_EQ(conn()->query_value<std::string>("SELECT loader FROM instances").value(), "FABRIC");
  EXPECT_FALSE(base::is_operation_active("instance-install-" + created->id));
}

TEST_F(LifecycleTest, UnknownLoaderCreatesNothing) {
  auto created = create_instance(request("liteloader"), events, succeeding());
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().display(), "Invalid configuration: Invalid loader: liteloader");
  EXPECT_TRUE(fs::is_empty(base::instances_dir()));
  EXPECT_TRUE(events->events().empty());
}

TEST_F(LifecycleTest, FailedInstallationKeepsTheInstanceInError) {
  auto failing = [](const Instance& i, const base::rt::CancellationToken&, const std::string&) {
    (void)conn()->execute("UPDATE instances SET installation_step = 'minecraft' WHERE id = ?1", i.id);
    return base::Status(std::unexpected(base::LauncherError::download_failed("boom")));
  };
  auto created = create_instance(request(), events, failing);
  ASSERT_TRUE(created.has_value());
  auto failed = events->wait_for("instance-creation-failed");
  ASSERT_TRUE(failed.has_value());
  auto stored = read_instance_by_id(created->id);
  EXPECT_EQ(stored->status, InstanceStatus::Error);
  EXPECT_EQ(stored->installation_step, std::optional<std::string>("minecraft"));
  EXPECT_EQ(stored->installation_error, std::optional<std::string>(failed->payload["error"]));
}

TEST_F(LifecycleTest, CancelledInstallationRemovesFolderAndRows) {
  std::promise<void> started;
  auto waiting = [&](const Instance&, const base::rt::CancellationToken& cancel, const std::string&) {
    started.set_value();
    cancel.wait();
    return base::Status(std::unexpected(base::LauncherError::operation_cancelled()));
  };
  auto created = create_instance(request(), events, waiting);
  ASSERT_TRUE(created.has_value());
  started.get_future().wait();
  ASSERT_TRUE(base::cancel_registered_operation("instance-install-" + created->id));
  ASSERT_TRUE(events->wait_for("instance-removed").has_value());
  EXPECT_FALSE(fs::exists(created->dir));
  EXPECT_FALSE(read_instance_by_id(created->id).has_value());
  for (const auto& name : events->names()) EXPECT_NE(name, "instance-creation-failed");
}

TEST_F(LifecycleTest, DeletionRefusesAFolderOutsideTheInstancesFolder) {
  const fs::path precious = outside_dir() / "precious";
  write_file(precious / "keep.txt", "mine");
  std::vector<std::string> crafted = {precious.string(), base::instances_dir().string(),
                                      (base::instances_dir() / "a" / ".." / ".." / "precious").string(),
                                      "relative"};
  for (const auto& dir : crafted) {
    reset_instances();
    insert_row("victim", dir);
    bool stopped = false;
    auto deleted = delete_instance(
        console, [&](std::string_view) { stopped = true; }, "victim");
    ASSERT_FALSE(deleted.has_value()) << dir;
    EXPECT_EQ(deleted.error().code(), "INVALID_CONFIG");
    EXPECT_NE(deleted.error().display().find("вне папки экземпляров"), std::string::npos);
    EXPECT_EQ(read_file(precious / "keep.txt"), "mine") << dir;
    EXPECT_TRUE(read_instance_by_id("victim").has_value()) << dir;
    EXPECT_FALSE(stopped);
  }
}

TEST_F(LifecycleTest, DeletionRemovesRowsMembershipsOperationsAndTheFolderBeforeAnswering) {
  const fs::path folder = base::instances_dir() / "gone";
  write_file(folder / "saves" / "w" / "level.dat", "x");
  insert_row("gone", folder.string());
  insert_row("other", (base::instances_dir() / "other").string());
  ASSERT_TRUE(conn()->execute_batch(
      "INSERT INTO instance_groups (id, name) VALUES ('g', 'G');"
      "INSERT INTO instance_group_members (group_id, instance_id) VALUES ('g', 'gone');"));
  auto install = base::register_cancellation_token("instance-install-gone");
  auto unrelated = base::register_cancellation_token("instance-install-notgone");
  std::string stopped;
  ASSERT_TRUE(delete_instance(
                  console, [&](std::string_view id) { stopped = id; }, "gone")
                  .has_value());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(read_instance_by_id("gone").has_value());
  EXPECT_TRUE(read_instance_by_id("other").has_value());
  EXPECT_TRUE(install.is_cancelled());
  EXPECT_FALSE(unrelated.is_cancelled());
  EXPECT_EQ(stopped, "gone");
  EXPECT_EQ(console.unregistered(), std::vector<std::string>{"gone"});
  EXPECT_EQ(conn()->query_value<std::int64_t>("SELECT COUNT(*) FROM instance_group_members").value(), 0);
  EXPECT_EQ(conn()->query_value<std::int64_t>("SELECT COUNT(*) FROM instance_groups").value(), 1);
  base::remove_cancellation_token("instance-install-notgone");

  // An id without a row, and a running instance.
  EXPECT_TRUE(delete_instance(
                  console, [](std::string_view) {}, "never")
                  .has_value());
  insert_row("busy", (base::instances_dir() / "busy").string(), "client", "status = 'running'");
  auto refused = delete_instance(
      console, [](std::string_view) {}, "busy");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "Остановите экземпляр перед удалением");
}

TEST_F(LifecycleTest, FolderCopyLeavesOutTheSourcesOwnBookkeeping) {
  TempDir tmp;
  const fs::path src = tmp / "src";
  for (const char* file :
       {"saves/.backups/kept.txt", "options.txt", ".corvane/snapshot.json", ".BACKUPS/a",
        ".User_Backup_Temp/b", ".backup/c", ".corvane/snapshots/s.json", ".corvane/history.json",
        ".corvane/pack-update/p", ".corvane/last_launch_snapshot.json"}) {
    write_file(src / file, file);
  }
  ASSERT_TRUE(copy_instance_folder(src, tmp / "dst").has_value());
  std::vector<std::string> copied;
  for (const auto& e : fs::recursive_directory_iterator(tmp / "dst")) {
    if (e.is_regular_file()) copied.push_back(fs::relative(e.path(), tmp / "dst").string());
  }
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied,
            (std::vector<std::string>{".corvane/snapshot.json", "options.txt", "saves/.backups/kept.txt"}));

  fs::create_directories(tmp / "empty");
  ASSERT_TRUE(copy_instance_folder(tmp / "empty", tmp / "empty-copy").has_value());
  EXPECT_TRUE(fs::is_empty(tmp / "empty-copy"));
  EXPECT_EQ(copy_instance_folder(tmp / "missing", tmp / "x").error().code(), "IO_ERROR");
}

TEST_F(LifecycleTest, FolderCopyFollowsLinkedFoldersButNotLinksBackUpTheTree) {
  TempDir tmp;
  const fs::path src = tmp / "src";
  write_file(tmp / "shared/world/level.dat", "w");
  write_file(src / "config/a.txt", "a");
  fs::create_directory_symlink(tmp / "shared", src / "linked");
  fs::create_directory_symlink("..", src / "config" / "up");
  fs::create_directory_symlink(src, src / "self");
  ASSERT_TRUE(copy_instance_folder(src, tmp / "dst").has_value());
  EXPECT_EQ(read_file(tmp / "dst/linked/world/level.dat"), "w");
  EXPECT_FALSE(fs::is_symlink(tmp / "dst/linked"));
  EXPECT_TRUE(fs::is_symlink(tmp / "dst/config/up"));
  EXPECT_TRUE(fs::is_symlink(tmp / "dst/self"));
}

TEST_F(LifecycleTest, VersionResetKeepsEveryUserFileAndEmptiesTheRest) {
  const fs::path folder = base::instances_dir() / "reset1";
  const std::vector<std::string> kept = {
      "options.txt",          "servers.dat",       "saves/World/level.dat", "resourcepacks/r.zip",
      "shaderpacks/s.zip",    "screenshots/1.png", "schematics/house.nbt",  "XaeroWorldMap/m.dat",
      "XaeroWaypoints/w.txt", "journeymap/j.dat",  ".backups/b.zip"};
  for (const auto& f : kept) write_file(folder / f, "user:" + f);
  for (const char* f : {"mods/old.jar", "config/c.toml", ".Backups/x", "versions/v.jar"})
    write_file(folder / f, f);
  insert_row("reset1", folder.string(), "client", "status = 'stopped'");

  auto reset = reset_instance_version(events, "reset1", "1.21", "Quilt", std::nullopt, succeeding());
  ASSERT_TRUE(reset.has_value()) << reset.error().display();
  EXPECT_EQ(reset->status, InstanceStatus::Installing);
  EXPECT_EQ(reset->version, "1.21");
  EXPECT_EQ(reset->loader, LoaderType::Quilt);
  EXPECT_EQ(reset->java_version, std::optional<std::string>("21"));
  ASSERT_TRUE(events->wait_for("instance-created").has_value());

  for (const auto& f : kept) EXPECT_EQ(read_file(folder / f), "user:" + f) << f;
  for (const char* gone : {"mods/old.jar", "config/c.toml", ".Backups", "versions", ".user_backup_temp"}) {
    EXPECT_FALSE(fs::exists(folder / gone)) << gone;
  }
  EXPECT_TRUE(fs::is_directory(folder / "mods"));
  EXPECT_EQ(conn()->query_value<std::string>("SELECT loader FROM instances WHERE id = 'reset1'").value(),
            "Quilt");
  EXPECT_EQ(read_instance_by_id("reset1")->status, InstanceStatus::Stopped);
}

TEST_F(LifecycleTest, VersionResetRecoversAnInterruptedCopyAndRefusesBadInput) {
  const fs::path folder = base::instances_dir() / "reset2";
  write_file(folder / ".user_backup_temp" / "saves" / "old" / "level.dat", "from copy");
  write_file(folder / ".user_backup_temp" / "options.txt", "copy options");
  write_file(folder / "options.txt", "own options");
  write_file(folder / "mods" / "a.jar", "a");
  insert_row("reset2", folder.string());

  auto bad = reset_instance_version(events, "reset2", "1.21", "liteloader", std::nullopt, succeeding());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().display(), "Invalid configuration: Invalid loader: liteloader");
  EXPECT_TRUE(fs::exists(folder / "mods" / "a.jar"));

  auto busy = base::register_cancellation_token("instance-repair-reset2");
  auto refused = reset_instance_version(events, "reset2", "1.21", "fabric", std::nullopt, succeeding());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), "INSTALL_RUNNING");
  base::remove_cancellation_token("instance-repair-reset2");

  auto reset = reset_instance_version(events, "reset2", "1.21", "fabric", std::string("0.16"), succeeding());
  ASSERT_TRUE(reset.has_value()) << reset.error().display();
  ASSERT_TRUE(events->wait_for("instance-created").has_value());
  EXPECT_EQ(read_file(folder / "saves" / "old" / "level.dat"), "from copy");
  EXPECT_EQ(read_file(folder / "options.txt"), "own options");
  EXPECT_FALSE(fs::exists(folder / "mods" / "a.jar"));

  insert_row("outside", (outside_dir() / "elsewhere").string());
  write_file(outside_dir() / "elsewhere" / "mine.txt", "mine");
  auto crafted = reset_instance_version(events, "outside", "1.21", "fabric", std::nullopt, succeeding());
  ASSERT_FALSE(crafted.has_value());
  EXPECT_EQ(read_file(outside_dir() / "elsewhere" / "mine.txt"), "mine");
}

TEST_F(LifecycleTest, ServerToClientCopiesWithoutServerFilesAndReenablesMods) {
  const fs::path server = base::instances_dir() / "srv";
  for (const char* f : {"server.properties", "eula.txt", "ops.json", "whitelist.json", "banned-ips.json",
                        "banned-players.json", "usercache.json", "plugins/p.jar", "world/level.dat",
                        "mods/a.jar", "mods/b.jar.disabled", "mods/c.jar.disabled.disabled"}) {
    write_file(server / f, f);
  }
  insert_row("srv", server.string(), "server", "username = 'op'");
  ASSERT_TRUE(conn()->execute(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, file_name, enabled, "
      "version_pinned, installed_at, updated_at) VALUES ('srv', 'b', 'B', '1', '1.20.1', 'modrinth', "
      "'b.jar.disabled', 0, 1, 'i', 'u')"));

  auto client = convert_to_client(*events, "srv", "My Client");
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_EQ(client->name, "My Client");
  EXPECT_FALSE(client->is_server());
  EXPECT_EQ(client->status, InstanceStatus::Stopped);
  EXPECT_FALSE(client->username.has_value());
  const fs::path folder = client->dir;
  EXPECT_EQ(folder.parent_path(), base::instances_dir());
  for (const char* f : {"mods/a.jar", "mods/b.jar", "mods/c.jar", "world/level.dat"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
  for (const char* f : {"server.properties", "eula.txt", "ops.json", "plugins", "usercache.json"}) {
    EXPECT_FALSE(fs::exists(folder / f)) << f;
  }
  // The mod is enabled like its file, and keeps the user's pin.
  EXPECT_EQ(conn()
                ->query_value<std::int64_t>(
                    "SELECT enabled + version_pinned FROM mods WHERE instance_id = ?1", client->id)
                .value(),
            2);
  EXPECT_EQ(events->names(), (std::vector<std::string>{"conversion-progress", "conversion-progress",
                                                       "conversion-progress", "instance-created"}));
  EXPECT_TRUE(read_instance_by_id("srv")->is_server());

  events = std::make_shared<RecordingEvents>();
  auto again = convert_to_client(*events, client->id, "x");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().text, "Instance is already a client");
  EXPECT_TRUE(events->events().empty());
}

TEST_F(LifecycleTest, UpdateWritesOnlyTheFieldsTheRequestCarries) {
  insert_row("u", "/x/u", "client", "java_path = '/jdk/bin/java', notes = 'old', backup_enabled = 1");
  auto decoded = base::codec::decode_arg<UpdateInstanceRequest>(
      nlohmann::json::parse(R"({"notes": null, "name": null, "memory_max": 4096, "backup_enabled": false,
                                "launch_hooks": "{\"pre_launch\": null, \"env\": {}}"})"));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  auto updated = update_instance("u", *decoded);
  ASSERT_TRUE(updated.has_value()) << updated.error().display();
  EXPECT_EQ(updated->name, "u");
  EXPECT_FALSE(updated->notes.has_value());
  EXPECT_EQ(updated->java_path, std::optional<std::string>("/jdk/bin/java"));
  EXPECT_EQ(updated->memory_max, std::optional<std::int32_t>(4096));
  EXPECT_EQ(updated->backup_enabled, std::optional<bool>(false));
  EXPECT_FALSE(updated->launch_hooks.has_value());

  auto hooks = base::codec::decode_arg<UpdateInstanceRequest>(
      nlohmann::json::parse(R"({"launch_hooks": "{\"pre_launch\": \"\"}"})"));
  EXPECT_EQ(update_instance("u", *hooks)->launch_hooks, std::optional<std::string>(R"({"pre_launch": ""})"));
  EXPECT_EQ(update_instance("missing", {}).error().code(), "INSTANCE_NOT_FOUND");

  EXPECT_EQ(base::codec::decode_arg<UpdateInstanceRequest>(nlohmann::json::parse(R"({"notes": 5})")).error(),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(base::codec::decode_arg<UpdateInstanceRequest>(nlohmann::json::array({"n", "v", "l"})).error(),
            "invalid length 5, expected struct UpdateInstanceRequest with 16 elements");
}

}  // namespace
}  // namespace corvane::instances
