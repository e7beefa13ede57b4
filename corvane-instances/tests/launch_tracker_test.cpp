// SPDX-License-Identifier: MIT
#include "corvane/instances/launch_tracker.hpp"

#include <gtest/gtest.h>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

template <class T>
base::codec::Decoded<T> parse(std::string_view text) {
  return base::codec::from_json<T>(text);
}

TEST(LaunchSnapshotRecords, WriteEveryMemberAndReadStrictly) {
  LaunchSnapshot s;
  s.instance_id = "i";
  s.id = "20250131_235959_042";
  s.created_at = "2025-01-31T23:59:59.042+00:00";
  s.minecraft_version = "1.20.1";
  s.loader = "fabric";
  EXPECT_EQ(base::codec::to_json_pretty(s),
            "{\n  \"format_version\": 2,\n  \"instance_id\": \"i\",\n  \"id\": \"20250131_235959_042\",\n"
            "  \"created_at\": \"2025-01-31T23:59:59.042+00:00\",\n  \"was_successful\": null,\n"
            "  \"backup_id\": null,\n  \"minecraft_version\": \"1.20.1\",\n  \"loader\": \"fabric\",\n"
            "  \"loader_version\": null,\n  \"mods\": [],\n  \"configs\": [],\n  \"tracked_files\": []\n}");
  const auto meta = SnapshotMeta::from_snapshot(s);
  EXPECT_EQ(meta.mods_count + meta.configs_count + meta.files_count, 0u);

  const std::string good =
      R"({"format_version":1,"instance_id":"i","id":"x","created_at":"c","minecraft_version":"v","loader":"l",)"
      R"("mods":[{"filename":"a.jar","hash":"h","size":18446744073709551615,"enabled":true,"extra":{"k":1}}],)"
      R"("configs":[],"tracked_files":[]})";
  auto read = parse<LaunchSnapshot>(good);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->format_version, 1u);
  EXPECT_FALSE(read->was_successful.has_value());

  for (std::string bad : {
           std::string(R"({"instance_id":"i","id":"x","created_at":"c","minecraft_version":"v","loader":"l",)"
                       R"("mods":[],"configs":[],"tracked_files":[]})"),
           std::string(good).replace(good.find("\"size\":18446744073709551615"), 27, "\"size\":-1"),
           std::string(good).replace(good.find("\"size\":18446744073709551615"), 27, "\"size\":1.5"),
           std::string(good).replace(good.find("\"loader\":\"l\""), 12, "\"loader\":null"),
           std::string(good).replace(good.find("\"loader\":\"l\""), 12, "\"loader\":\"l\",\"loader\":\"l\""),
           std::string(good) + "x",
       }) {
    EXPECT_FALSE(parse<LaunchSnapshot>(bad).has_value()) << bad;
  }
}

TEST(LaunchFiles, VolatileRuntimeStateIsNeverRecorded) {
  for (const char* path :
       {"logs/latest.log", "config\\Foo\\Logs\\x.txt", "saves/World/level.dat", "session.lock", "hotbar.nbt",
        "x.LOG", "crash-reports", "a/b.log.gz", "pack.zip.part", "file.tmp"})
    EXPECT_TRUE(is_volatile_instance_file(path)) << path;
  for (const char* path :
       {"options.txt", "config/logsettings.json", "log.txt", "mods/x.jar", "resourcepacks/pack.zip", ""})
    EXPECT_FALSE(is_volatile_instance_file(path)) << path;
}

TEST(LaunchChangesCompare, ModBaseNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"sodium-fabric-0.5.8+mc1.20.1.jar", "sodium"},
      {"Xaeros_Minimap_24.0.0_Forge_1.20.jar", "xaeros-minimap"},
      {"appleskin-fabric-mc1.20.1-2.5.1.jar.disabled", "appleskin"},
      {"fabric-api-0.92.0+1.20.1.jar", "api"},
      {"forge-1.20.1-47.2.0-universal.jar", "forge"},
      {"v2-thing.jar", "v2"},
      {"a--b-1.0.jar", "a--b"},
  };
  for (const auto& [name, base_name] : cases) EXPECT_EQ(mod_base_name(name), base_name) << name;
}

LaunchSnapshot with_mods(std::vector<std::pair<std::string, std::string>> mods) {
  LaunchSnapshot s;
  s.id = "ref";
  s.created_at = "then";
  for (auto& [name, hash] : mods) s.mods.push_back({name, hash, 1, !name.ends_with(".disabled")});
  return s;
}

TEST(LaunchChangesCompare, UpdatesSwitchesAdditionsAndRemovals) {
  auto ch = compare_snapshots(with_mods({{"sodium-0.5.7.jar", "1"},
                                         {"x.jar", "2"},
                                         {"y.jar.disabled", "3"},
                                         {"gone.jar", "4"},
                                         {"same.jar", "5"}}),
                              with_mods({{"sodium-0.5.8.jar", "9"},
                                         {"x.jar.disabled", "2"},
                                         {"y.jar", "3"},
                                         {"new.jar", "6"},
                                         {"same.jar", "7"}}));
  ASSERT_EQ(ch.mods_updated.size(), 2u);
  EXPECT_EQ(ch.mods_updated[0].mod_slug, "same");
  EXPECT_EQ(ch.mods_updated[0].old_filename, "same.jar");
  EXPECT_EQ(ch.mods_updated[1].old_filename, "sodium-0.5.7.jar");
  EXPECT_EQ(ch.mods_updated[1].new_filename, "sodium-0.5.8.jar");
  EXPECT_EQ(ch.mods_disabled, std::vector<std::string>{"x.jar.disabled"});
  EXPECT_EQ(ch.mods_enabled, std::vector<std::string>{"y.jar"});
  EXPECT_EQ(ch.mods_added, std::vector<std::string>{"new.jar"});
  EXPECT_EQ(ch.mods_removed, std::vector<std::string>{"gone.jar"});
  EXPECT_EQ(ch.summary.total_mod_changes, 6u);
  EXPECT_TRUE(ch.has_changes);
  EXPECT_EQ(ch.compared_with_snapshot_id, "ref");

  auto pair = compare_snapshots(with_mods({{"a-1.0.jar", "1"}, {"a-2.0.jar", "2"}}),
                                with_mods({{"a-2.0.jar", "2"}, {"a-3.0.jar", "3"}}));
  ASSERT_EQ(pair.mods_updated.size(), 1u);
  EXPECT_EQ(pair.mods_updated[0].old_filename, "a-1.0.jar");
  EXPECT_TRUE(pair.mods_removed.empty());
  EXPECT_TRUE(pair.mods_added.empty());
}

class LaunchChangesOnDisk : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path dir = tmp / "inst";
  Instance instance() const {
    Instance i;
    i.id = "inst";
    i.dir = dir.string();
    i.version = "1.20.1";
    i.loader = LoaderType::Fabric;
    return i;
  }
  Result<LaunchChanges> changes(std::optional<std::string> id = std::nullopt) const {
    return collect_launch_changes(id, dir, "1.20.1", "fabric", std::nullopt);
  }
};

TEST_F(LaunchChangesOnDisk, ListsWhatChangedSinceTheLastLaunch) {
  write_file(dir / "mods/a.jar", "a");
  write_file(dir / "mods/b.jar.disabled", "b");
  write_file(dir / "mods/c.JAR", "c");
  write_file(dir / "mods/d.zip", "d");
  fs::create_directories(dir / "mods/e.jar");
  write_file(dir / "config/sodium-options.json", "{}");
  write_file(dir / "config/logs/x.txt", "runtime");
  write_file(dir / "options.txt", "fov:70");
  write_file(dir / "resourcepacks/pack.zip", "p");

  auto never = changes();
  ASSERT_TRUE(never.has_value()) << never.error().display();
  EXPECT_FALSE(never->has_changes);
  EXPECT_FALSE(never->compared_with_snapshot_id.has_value());

  auto id = capture_launch_snapshot(instance());
  ASSERT_TRUE(id.has_value()) << id.error().display();
  auto saved = load_launch_snapshot(dir, *id);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->mods.size(), 2u);  // a.jar and b.jar.disabled; the folder e.jar can't be hashed
  ASSERT_EQ(saved->configs.size(), 1u);
  EXPECT_EQ(saved->configs[0].path, "config/sodium-options.json");
  EXPECT_EQ(saved->tracked_files.size(), 2u);
  EXPECT_EQ(load_snapshot_history(dir).snapshots.front().id, *id);

  auto unchanged = changes();
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_FALSE(unchanged->has_changes);

  write_file(dir / "mods/new.jar", "n");
  fs::rename(dir / "mods/a.jar", dir / "mods/a.jar.disabled");
  write_file(dir / "config/sodium-options.json", "{\"changed\": true}");
  fs::remove(dir / "options.txt");
  auto after = changes();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->compared_with_snapshot_id, *id);
  EXPECT_EQ(after->mods_added, std::vector<std::string>{"new.jar"});
  EXPECT_EQ(after->mods_disabled, std::vector<std::string>{"a.jar.disabled"});
  EXPECT_EQ(after->configs_modified, std::vector<std::string>{"config/sodium-options.json"});
  EXPECT_EQ(after->files_removed, std::vector<std::string>{"options.txt"});
  EXPECT_EQ(after->summary.total_mod_changes, 2u);

  ASSERT_TRUE(mark_launch_result(dir, *id, false).has_value());
  EXPECT_EQ(load_launch_snapshot(dir, *id)->was_successful, false);
  EXPECT_EQ(load_snapshot_history(dir).snapshots.front().was_successful, false);

  auto unknown = changes("20000101_000000_000");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_FALSE(unknown->has_changes);
  EXPECT_FALSE(get_launch_changes_with_snapshot("inst", "../../secret").has_value());
}

TEST_F(LaunchChangesOnDisk, HistoryKeepsTheNewestAndMovesTheOldSingleFile) {
  LaunchSnapshot legacy;
  legacy.instance_id = "inst";
  legacy.created_at = "2024-01-01T00:00:00+00:00";
  write_file(dir / ".corvane/last_launch_snapshot.json", base::codec::to_json_pretty(legacy));
  auto moved = load_last_launch_snapshot(dir);
  ASSERT_TRUE(moved.has_value());
  EXPECT_FALSE(moved->id.empty());
  EXPECT_FALSE(fs::exists(dir / ".corvane/last_launch_snapshot.json"));
  EXPECT_TRUE(fs::exists(*snapshot_file_path(dir, moved->id)));

  SnapshotHistory history = load_snapshot_history(dir);
  history.max_snapshots = 2;
  ASSERT_TRUE(save_snapshot_history(dir, history).has_value());
  for (const char* id : {"b", "c"}) {
    LaunchSnapshot s = legacy;
    s.id = id;
    ASSERT_TRUE(save_launch_snapshot(dir, s).has_value());
  }
  history = load_snapshot_history(dir);
  ASSERT_EQ(history.snapshots.size(), 2u);
  EXPECT_EQ(history.snapshots[0].id, "c");
  EXPECT_FALSE(fs::exists(*snapshot_file_path(dir, moved->id)));

  write_file(dir / ".corvane/history.json", "{not json");
  EXPECT_TRUE(load_snapshot_history(dir).snapshots.empty());
  EXPECT_EQ(load_snapshot_history(dir).max_snapshots, kDefaultMaxSnapshots);
  EXPECT_NE(read_file(*snapshot_file_path(dir, "c")).back(), '\n');
}

TEST_F(LaunchChangesOnDisk, StoredSnapshotIdsNeverNameFilesOutsideTheStore) {
  // "<dir>/.corvane/snapshots/../../victim.json" is the instance's own file.
  write_file(dir / "victim.json", "keep");
  LaunchSnapshot crafted;
  crafted.instance_id = "inst";
  crafted.id = "../../victim";
  SnapshotHistory history;
  history.max_snapshots = 1;
  history.snapshots.push_back(SnapshotMeta::from_snapshot(crafted));
  ASSERT_TRUE(save_snapshot_history(dir, history).has_value());

  LaunchSnapshot next = crafted;
  next.id = "d";
  ASSERT_TRUE(save_launch_snapshot(dir, next).has_value());
  ASSERT_EQ(load_snapshot_history(dir).snapshots.size(), 1u);
  auto refused = save_launch_snapshot(dir, crafted);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "Invalid snapshot id: ../../victim");
  EXPECT_FALSE(load_launch_snapshot(dir, crafted.id).has_value());
  EXPECT_EQ(read_file(dir / "victim.json"), "keep");
}

}  // namespace
}  // namespace corvane::instances
