// SPDX-License-Identifier: MIT
#include "corvane/storage/storage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::quoted;
using testing::run_tool;
using testing::write_file;
namespace fs = std::filesystem;

class StorageTest : public testing::DataFolderTest {};

std::uint64_t sum_lines(const std::string& text) {
  std::istringstream in(text);
  std::uint64_t total = 0, value = 0;
  while (in >> value) total += value;
  return total;
}

// `du --apparent-size` adds the lengths of folder entries and of links to the
// file lengths, while a folder's measure is the length of its regular files
// only. So the du side takes du's total and subtracts what find lists as
// folders and links (find does not follow links, like the measure); the
// result must also equal the plain sum of find's regular files.
std::uint64_t du_regular_bytes(const fs::path& dir) {
  const auto du = std::stoull(run_tool("du --apparent-size -s -B1 " + quoted(dir) + " | cut -f1"));
  const auto other =
      sum_lines(run_tool("find " + quoted(dir) + " \\( -type d -o -type l \\) -printf '%s\\n'"));
  EXPECT_EQ(du - other, sum_lines(run_tool("find " + quoted(dir) + " -type f -printf '%s\\n'")));
  return du - other;
}

TEST_F(StorageTest, SizesEqualTheSystemToolsAndLinksAddNothing) {
  const fs::path inst = base::instances_dir() / "alpha";
  write_file(inst / "mods" / "a.jar", std::string(12345, 'a'));
  write_file(inst / "saves" / "w" / "region" / "r.0.0.mca", std::string(70000, 'r'));
  write_file(inst / "options.txt", "");
  fs::create_directories(inst / "empty" / "deeper");
  const fs::path big = base::cache_dir() / "big.bin";
  write_file(big, std::string(500000, 'b'));
  fs::create_symlink(big, inst / "link-to-big");
  fs::create_directory_symlink(base::cache_dir(), inst / "link-to-cache");
  write_file(base::libraries_dir() / "org" / "x" / "x.jar", std::string(4096, 'x'));

  for (const auto& dir : {inst, base::cache_dir(), base::libraries_dir(), base::shared_dir()}) {
    EXPECT_EQ(dir_size(dir), du_regular_bytes(dir)) << dir;
  }
  EXPECT_EQ(dir_size(inst), 12345u + 70000u);
  EXPECT_EQ(dir_size(big), 500000u);  // a file measures itself
  EXPECT_EQ(dir_size(base::base_dir() / "missing"), 0u);
}

TEST_F(StorageTest, StorageInfoListsInstanceFoldersLargestFirstWithNamesFromTheDatabase) {
  add_instance("alpha", "Alpha Pack");
  write_file(base::instances_dir() / "alpha" / "f", std::string(100, 'a'));
  write_file(base::instances_dir() / "stray" / "f", std::string(300, 's'));
  write_file(base::instances_dir() / "twin" / "f", std::string(100, 't'));
  write_file(base::instances_dir() / "plain-file", std::string(999, 'p'));
  write_file(base::java_dir() / "java-17" / "bin" / "java", std::string(50, 'j'));
  write_file(base::shared_resourcepacks_dir() / "p.zip", std::string(7, 'p'));
  fs::remove_all(base::cache_dir());
  fs::remove_all(base::logs_dir());

  auto info = get_storage_info();
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->instances.size(), 3u);
  EXPECT_EQ(info->instances[0].id, "stray");
  EXPECT_EQ(info->instances[0].name, "stray");
  EXPECT_EQ(info->instances[0].size, 300u);
  EXPECT_EQ(info->instances[0].path, (base::instances_dir() / "stray").string());
  const auto alpha = std::find_if(info->instances.begin(), info->instances.end(),
                                  [](const InstanceStorage& s) { return s.id == "alpha"; });
  ASSERT_NE(alpha, info->instances.end());
  EXPECT_EQ(alpha->name, "Alpha Pack");
  EXPECT_EQ(info->instances_size, 500u);
  EXPECT_EQ(info->java_size, 50u);
  EXPECT_EQ(info->cache_size, 0u);
  EXPECT_EQ(info->logs_size, 0u);
  EXPECT_EQ(info->shared_size, 57u);  // Java + the resource pack, which has no key of its own
  const auto db_size = fs::file_size(base::database_path());
  EXPECT_EQ(info->total_size, 500u + 57u + db_size);

  auto j = nlohmann::ordered_json::parse(base::codec::to_json(*info));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("total_size", "instances_size", "shared_size", "libraries_size",
                                           "assets_size", "versions_size", "java_size", "cache_size",
                                           "logs_size", "instances"));
  EXPECT_EQ(j["instances"][0].dump(), base::codec::to_json(info->instances[0]));
  EXPECT_EQ(j["instances"][0].begin().key(), "id");
}

TEST_F(StorageTest, CountFilesFollowsLinksButEndsOnCycles) {
  write_file(base::libraries_dir() / "a" / "1.jar", "1");
  write_file(base::libraries_dir() / "a" / "b" / "2.jar", "2");
  fs::create_directory_symlink(base::libraries_dir() / "a", base::libraries_dir() / "a" / "b" / "loop");
  EXPECT_EQ(count_files(base::libraries_dir()), 2u);
  EXPECT_EQ(count_files(base::libraries_dir() / "missing"), 0u);

  write_file(base::assets_dir() / "indexes" / "17.json", "{}");
  write_file(base::assets_dir() / "indexes" / "5.json", "{}");
  fs::create_directories(base::versions_dir() / "1.20.1");
  write_file(base::versions_dir() / "stray.txt", "x");
  const auto m = measure_shared_folders();
  EXPECT_EQ(m.libraries_count, 2u);
  EXPECT_EQ(m.libraries_size, 2u);
  EXPECT_EQ(m.assets_indexes_count, 2u);
  EXPECT_EQ(m.assets_size, 4u);
  EXPECT_EQ(m.versions_count, 1u);
  EXPECT_EQ(m.versions_size, 1u);
}

TEST_F(StorageTest, JavaVersionDirTakesOnlyAsciiDigits) {
  for (std::string_view bad : {"", "17a", "1.8", "\xd9\xa1\xd9\xa7"})
    EXPECT_FALSE(java_version_dir(bad)) << bad;
  EXPECT_EQ(java_version_dir("17"), base::base_dir() / "shared" / "java" / "java-17");
}

TEST_F(StorageTest, OpenAppFolderMapsExactNamesAndCreatesMissingFolders) {
  std::vector<fs::path> opened;
  auto recorder = [&](const fs::path& p) -> base::Status {
    opened.push_back(p);
    return {};
  };
  for (std::string bad : {"database", "Cache", ""}) {
    auto r = open_app_folder_using(bad, recorder);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, base::ErrorKind::InvalidConfig);
    EXPECT_EQ(r.error().text, "Unknown folder type: " + bad);
  }
  fs::remove_all(base::logs_dir());
  ASSERT_TRUE(open_app_folder_using("logs", recorder).has_value());
  EXPECT_TRUE(fs::is_directory(base::logs_dir()));
  ASSERT_TRUE(open_app_folder_using("shaderpacks", recorder).has_value());
  EXPECT_THAT(opened, ::testing::ElementsAre(base::logs_dir(), base::shared_shaderpacks_dir()));
}

TEST_F(StorageTest, ClearCacheAnswersWhatItHeld) {
  write_file(base::cache_dir() / "a" / "b.bin", std::string(321, 'c'));
  auto freed = clear_cache();
  ASSERT_TRUE(freed.has_value());
  EXPECT_EQ(*freed, 321u);
  EXPECT_TRUE(fs::is_directory(base::cache_dir()));
  EXPECT_TRUE(fs::is_empty(base::cache_dir()));

  fs::remove_all(base::cache_dir());
  freed = clear_cache();
  ASSERT_TRUE(freed.has_value());
  EXPECT_EQ(*freed, 0u);
  EXPECT_FALSE(fs::exists(base::cache_dir()));
}

TEST_F(StorageTest, CleanupOldLogsDeletesOnlyOldLauncherLogs) {
  const auto now = fs::file_time_type::clock::now();
  const auto eight_days = now - std::chrono::hours(24 * 8);
  struct Case {
    const char* name;
    fs::file_time_type modified;
    bool deleted;
  } cases[] = {
      {"launcher_100.log", eight_days, true},
      {"launcher_200.log", now - std::chrono::seconds(604800) + std::chrono::seconds(30), false},
      {"launcher_300.log", now, false},
      {"launcher.log", eight_days, false},
      {"launcher_1.txt", eight_days, false},
      {"other.log", eight_days, false},
  };
  for (const auto& c : cases) {
    write_file(base::logs_dir() / c.name, "x");
    fs::last_write_time(base::logs_dir() / c.name, c.modified);
  }
  base::log::Capture capture;
  auto deleted = cleanup_old_logs(7);
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(*deleted, 1u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(base::logs_dir() / c.name), !c.deleted) << c.name;
  EXPECT_TRUE(
      capture.contains(base::log::Level::Debug, "Deleted old log file: launcher_100.log (age: 8 days)"));
  EXPECT_TRUE(
      capture.contains(base::log::Level::Info, "🧹 Cleaned up 1 old log files (older than 7 days)"));

  fs::remove_all(base::logs_dir());
  EXPECT_EQ(cleanup_old_logs(7).value_or(99), 0u);
}

TEST_F(StorageTest, AppPathsNameTheLayout) {
  auto j = nlohmann::ordered_json::parse(base::codec::to_json(get_app_paths()));
  EXPECT_EQ(j.size(), 12u);
  EXPECT_EQ(j["database"], base::database_path().string());
  EXPECT_EQ(j["shaderpacks"], base::shared_shaderpacks_dir().string());
  EXPECT_EQ(j.begin().key(), "base");
}

}  // namespace
}  // namespace corvane::storage
