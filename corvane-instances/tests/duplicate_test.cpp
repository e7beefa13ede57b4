// SPDX-License-Identifier: MIT
#include "corvane/instances/duplicate.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "corvane/base/paths.hpp"
#include "corvane/instances/store.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using testing::conn;
using testing::read_file;
using testing::RecordingEvents;
using testing::write_file;

// Every regular file below `root`, relative path to content.
std::map<std::string, std::string> files_below(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      out[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
  }
  return out;
}

class Duplication : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_instances();
    source_dir_ = base::instances_dir() / "src";
    testing::insert_row(
        "src", source_dir_.string(), "client",
        "status = 'error', total_playtime = 5000, last_played = 'yesterday', "
        "share_mode = 'friends', notes = 'my notes', memory_max = 4096, rcon_password = 'pw', "
        "launch_hooks = '{\"pre_launch\":\"echo\"}', installation_error = 'old failure'");
  }

  std::int64_t count(const std::string& sql) {
    auto v = conn()->query_value<std::int64_t>(sql);
    return v && *v ? **v : -1;
  }

  fs::path source_dir_;
  RecordingEvents events_;
};

TEST_F(Duplication, CopiesEveryUserFileAndLeavesOutOnlyTheLaunchersBookkeeping) {
  const std::map<std::string, std::string> kept = {
      {"options.txt", "fov:90"},
      {"servers.dat", "servers"},
      {"saves/World/level.dat", "level"},
      {"saves/World/region/r.0.0.mca", "region"},
      {"saves/World/.backups/inner.zip", "a world's own backups folder is not the launcher's"},
      {"screenshots/2024-05-01_12.00.00.png", "png bytes"},
      {"XaeroWorldMap/Overworld/0_0.zip", "map tiles"},
      {"XaeroWaypoints/Overworld/waypoints.txt", "home:1:2:3"},
      {"journeymap/data/sp/World/waypoints/home.json", "{}"},
      {"schematics/house.schem", "schem"},
      {"resourcepacks/Faithful.zip", "pack"},
      {"shaderpacks/BSL.zip", "shader"},
      {"mods/sodium.jar", "jar"},
      {"config/sodium-options.json", "{}"},
      {"logs/latest.log", "log"},
      {"instance_icon.png", "icon"},
      {".integrity.json", "{}"},
      {".corvane/snapshot.json", "content snapshot"},
      {".corvane/shared-packs.json", "{\"files\":[]}"},
  };
  const std::vector<std::string> left_out = {
      ".backups/2024-01-01.zip",
      ".BACKUPS/upper.zip",
      ".backup/old.zip",
      ".user_backup_temp/saves/World/level.dat",
      ".corvane/snapshots/1.json",
      ".corvane/history.json",
      ".corvane/pack-update/manifest.json",
      ".corvane/last_launch_snapshot.json",
  };
  for (const auto& [path, content] : kept) write_file(source_dir_ / path, content);
  for (const auto& path : left_out) write_file(source_dir_ / path, "launcher data");
  fs::create_directories(source_dir_ / "saves/Empty World");

  auto copy = duplicate_instance("src", "Copy of src", events_);
  ASSERT_TRUE(copy.has_value()) << copy.error().display();
  const fs::path copy_dir(copy->dir);
  EXPECT_EQ(copy_dir, base::instances_dir() / copy->id);
  EXPECT_EQ(copy->id.size(), 12u);

  // File by file: each kept file is there with its bytes, nothing else is.
  EXPECT_EQ(files_below(copy_dir), kept);
  EXPECT_TRUE(fs::is_directory(copy_dir / "saves/Empty World"));
  // The source is untouched.
  EXPECT_EQ(files_below(source_dir_).size(), kept.size() + left_out.size());
}

TEST_F(Duplication, WritesAFreshRowAndReportsItsStages) {
  fs::create_directories(source_dir_);
  auto copy = duplicate_instance("src", "", events_);
  ASSERT_TRUE(copy.has_value()) << copy.error().display();

  EXPECT_EQ(copy->name, "");
  EXPECT_EQ(copy->status, InstanceStatus::Stopped);
  EXPECT_EQ(copy->total_playtime, 0);
  EXPECT_FALSE(copy->last_played.has_value());
  EXPECT_FALSE(copy->installation_error.has_value());
  EXPECT_EQ(copy->share_mode, "default");
  EXPECT_FALSE(copy->loader_version.has_value());
  EXPECT_FALSE(copy->backup_enabled.has_value());
  EXPECT_EQ(copy->created_at, copy->updated_at);
  auto source = read_instance_by_id("src");
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(copy->version, source->version);
  EXPECT_EQ(copy->loader, source->loader);
  EXPECT_EQ(copy->memory_max, 4096);
  EXPECT_EQ(copy->notes, "my notes");
  EXPECT_EQ(copy->rcon_password, "pw");
  EXPECT_EQ(copy->launch_hooks, source->launch_hooks);
  EXPECT_EQ(source->status, InstanceStatus::Error);

  const auto events = events_.events();
  ASSERT_EQ(events.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> stages = {{"copying", "Copying instance files..."},
                                                                   {"database", "Registering duplicate..."},
                                                                   {"complete", "Duplication complete!"}};
  for (std::size_t i = 0; i < stages.size(); ++i) {
    EXPECT_EQ(events[i].name, "duplication-progress");
    EXPECT_EQ(events[i].payload, (nlohmann::json{{"stage", stages[i].first}, {"message", stages[i].second}}));
  }
  EXPECT_EQ(events[3].name, "instance-created");
  EXPECT_EQ(events[3].payload, (nlohmann::json{{"id", copy->id}, {"name", ""}}));
}

TEST_F(Duplication, CopiesTheInstancesOwnContentRowsButNotGlobalPacksOrDependencies) {
  fs::create_directories(source_dir_);
  auto c = conn();
  auto seeded = c->execute_batch(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, file_name, "
      "version_pinned, enabled, installed_at, updated_at) VALUES "
      "('src', 'sodium', 'Sodium', '1.0', '1.20.1', 'modrinth', 'sodium.jar', 1, 0, 'i', 'u'),"
      "('src', 'lithium', 'Lithium', '2.0', '1.20.1', 'modrinth', 'lithium.jar', 0, 1, 'i', 'u');"
      "INSERT INTO mod_dependencies (mod_id, dependency_slug, dependency_type) "
      "SELECT id, 'fabric-api', 'required' FROM mods WHERE slug = 'sodium';"
      "INSERT INTO resourcepacks (instance_id, is_global, slug, name, version, source, file_name, "
      "resolution, "
      "installed_at, updated_at) VALUES "
      "('src', 0, 'faithful', 'Faithful', '1', 'modrinth', 'f.zip', '32x', 'i', 'u'),"
      "('src', 1, 'global', 'Global', '1', 'modrinth', 'g.zip', '16x', 'i', 'u');"
      "INSERT INTO shaderpacks (instance_id, is_global, slug, name, version, source, file_name, features, "
      "installed_at, updated_at) VALUES ('src', 0, 'bsl', 'BSL', '8', 'curseforge', 'bsl.zip', 'pbr', 'i', "
      "'u');");
  ASSERT_TRUE(seeded.has_value()) << seeded.error().display();

  auto copy = duplicate_instance("src", "Copy", events_);
  ASSERT_TRUE(copy.has_value()) << copy.error().display();
  const std::string id = copy->id;

  EXPECT_EQ(count("SELECT COUNT(*) FROM mods WHERE instance_id = '" + id + "'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods WHERE instance_id = '" + id +
                  "' AND slug = 'sodium' AND enabled = 0 AND version_pinned = 1 AND installed_at = '" +
                  copy->created_at + "'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mod_dependencies WHERE mod_id IN (SELECT id FROM mods WHERE "
                  "instance_id = '" +
                  id + "')"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM resourcepacks WHERE instance_id = '" + id +
                  "' AND is_global = 0 AND slug = 'faithful' AND resolution = '32x'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM resourcepacks WHERE instance_id = '" + id + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shaderpacks WHERE instance_id = '" + id + "' AND features = 'pbr'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods WHERE instance_id = 'src'"), 2);
}

TEST_F(Duplication, RefusesABusySourceBeforeAnythingHappens) {
  fs::create_directories(source_dir_);
  struct Case {
    std::string status;
    std::string message;
  };
  for (const auto& c : {Case{"running", "Остановите экземпляр перед копированием"},
                        Case{"starting", "Остановите экземпляр перед копированием"},
                        Case{"installing", "Дождитесь окончания текущей установки"}}) {
    ASSERT_TRUE(conn()->execute("UPDATE instances SET status = ?1 WHERE id = 'src'", c.status));
    auto copy = duplicate_instance("src", "Copy", events_);
    ASSERT_FALSE(copy.has_value()) << c.status;
    EXPECT_EQ(copy.error().kind, base::ErrorKind::InvalidConfig);
    EXPECT_EQ(copy.error().text, c.message);
  }
  EXPECT_TRUE(events_.events().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM instances"), 1);
  // Only the source's own folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(base::instances_dir()), fs::directory_iterator()), 1);

  auto missing = duplicate_instance("nope", "Copy", events_);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, base::ErrorKind::InstanceNotFound);
}

TEST_F(Duplication, AMissingSourceFolderFailsWithIoAfterTheCopyingStage) {
  auto copy = duplicate_instance("src", "Copy", events_);
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(copy.error().kind, base::ErrorKind::Io);
  EXPECT_EQ(events_.names(), std::vector<std::string>{"duplication-progress"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM instances"), 1);
}

TEST_F(Duplication, AFailingRowCopyRollsBackEveryNewRow) {
  fs::create_directories(source_dir_);
  auto c = conn();
  auto seeded = c->execute_batch(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, file_name, "
      "installed_at, "
      "updated_at) VALUES ('src', 'sodium', 'Sodium', '1.0', '1.20.1', 'modrinth', 'sodium.jar', 'i', 'u');"
      "INSERT INTO shaderpacks (instance_id, is_global, slug, name, version, source, file_name, "
      "installed_at, "
      "updated_at) VALUES ('src', 0, 'bsl', 'BSL', '8', 'modrinth', 'bsl.zip', 'i', 'u');"
      "CREATE TRIGGER refuse_shader_copy BEFORE INSERT ON shaderpacks BEGIN SELECT RAISE(ABORT, 'disk "
      "trouble'); END;");
  ASSERT_TRUE(seeded.has_value()) << seeded.error().display();
  auto copy = duplicate_instance("src", "Copy", events_);
  ASSERT_TRUE(c->execute_batch("DROP TRIGGER refuse_shader_copy;"));
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(copy.error().kind, base::ErrorKind::Database);
  EXPECT_EQ(count("SELECT COUNT(*) FROM instances"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods"), 1);
  EXPECT_EQ(events_.names(), (std::vector<std::string>{"duplication-progress", "duplication-progress"}));
}

}  // namespace
}  // namespace corvane::instances
