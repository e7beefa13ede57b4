// SPDX-License-Identifier: MIT
#include "corvane/backup/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "corvane/testing/data_folder_test.hpp"

namespace corvane::backup {
namespace {

using testing::quoted;
using testing::read_file;
using testing::run_tool;
using testing::write_file;
namespace fs = std::filesystem;

class BackupArchiveTest : public testing::DataFolderTest {
 protected:
  fs::path inst() const { return base::instances_dir() / "srv"; }
  fs::path target() const { return base::base_dir() / "backups" / "srv.tar.zst"; }
};

// Every entry's name and content, read back the way a restore reads them.
std::map<std::string, std::string> read_archive(const fs::path& path) {
  std::map<std::string, std::string> out;
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  EXPECT_EQ(archive_read_open_filename(a, path.c_str(), 10240), ARCHIVE_OK);
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    std::string content(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    if (!content.empty()) {
      EXPECT_EQ(archive_read_data(a, content.data(), content.size()), std::ssize(content));
    }
    out[archive_entry_pathname(entry)] = std::move(content);
  }
  archive_read_free(a);
  return out;
}

TEST_F(BackupArchiveTest, ArchiveIsListedByTarAndReadsBackIdentically) {
  std::map<std::string, std::string> files = {
      {"mods/a.jar", std::string(100000, 'a') + "end"},
      {"config/b.toml", "b = 1\n"},
      {"saves/World 1/level.dat", std::string("\0\1\2\3binary", 10)},
      {"server.properties", "level-name=survival\n"},
      {"empty.txt", ""},
  };
  std::vector<fs::path> list;
  for (const auto& [name, content] : files) {
    write_file(inst() / name, content);
    list.push_back(inst() / name);
  }
  list.push_back(inst() / "missing.json");                   // skipped
  list.push_back(base::base_dir() / "outside.txt");          // not under the base: left out
  list.push_back(inst() / ".." / "srv" / "mods" / "a.jar");  // climbs: left out
  write_file(base::base_dir() / "outside.txt", "no");
  fs::create_directories(target().parent_path());

  auto written = write_backup_archive(inst(), list, target());
  ASSERT_TRUE(written.has_value()) << written.error().display();
  std::uint64_t expected = 0;
  for (const auto& [name, content] : files) expected += content.size();
  EXPECT_EQ(*written, expected);

  const std::string listing = run_tool("tar --zstd -tf " + quoted(target()));
  std::vector<std::string> listed;
  for (std::size_t at = 0, feed; (feed = listing.find('\n', at)) != std::string::npos; at = feed + 1) {
    listed.push_back(listing.substr(at, feed - at));
  }
  std::vector<std::string> in_order;
  for (const auto& p : list) {
    const auto rel = p.lexically_relative(inst()).string();
    if (files.contains(rel) && p.native().find("..") == std::string::npos) in_order.push_back(rel);
  }
  EXPECT_EQ(listed, in_order);
  EXPECT_EQ(read_archive(target()), files);
}

TEST_F(BackupArchiveTest, NamesKeepTheirBackslashesAndDotsAndFilesAtTheBaseAreLeftOut) {
  write_file(inst() / "mods" / "odd\\name.jar", "odd");
  write_file(inst() / "saves" / "..world" / "level.dat", "w");
  fs::create_directories(target().parent_path());
  const std::vector<fs::path> list = {inst() / "mods" / "odd\\name.jar",
                                      inst() / "saves" / "..world" / "level.dat", inst(),
                                      inst() / "." / "mods" / "odd\\name.jar"};
  ASSERT_TRUE(write_backup_archive(inst(), list, target()).has_value());
  EXPECT_EQ(read_archive(target()), (std::map<std::string, std::string>{{"mods/odd\\name.jar", "odd"},
                                                                        {"saves/..world/level.dat", "w"}}));
}

TEST_F(BackupArchiveTest, AFailedWriteLeavesTheTargetAsItWasAndNoPartFile) {
  write_file(inst() / "mods" / "a.jar", "new");
  fs::create_directories(inst() / "config");
  fs::create_directories(target().parent_path());
  fs::path part = target();
  part += ".part";

  // No archive yet: a failure leaves none.
  const std::vector<fs::path> breaking = {inst() / "mods" / "a.jar",
                                          inst() / "config"};  // a folder can't be read
  auto failed = write_backup_archive_atomically(target(), inst(), breaking);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, base::ErrorKind::Io);
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_FALSE(fs::exists(part));

  // A good write replaces the old archive; a later failure keeps it.
  write_file(target(), "previous archive");
  ASSERT_TRUE(write_backup_archive_atomically(target(), inst(), {inst() / "mods" / "a.jar"}).has_value());
  EXPECT_EQ(read_archive(target()), (std::map<std::string, std::string>{{"mods/a.jar", "new"}}));
  const std::string good = read_file(target());
  ASSERT_FALSE(write_backup_archive_atomically(target(), inst(), breaking).has_value());
  EXPECT_EQ(read_file(target()), good);
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(BackupArchiveTest, EntryPathsAndWorldPaths) {
  struct Case {
    std::optional<std::string> properties;
    std::vector<std::string> worlds;
  } cases[] = {
      {std::nullopt, {"saves"}},
      {"level-name=survival\n", {"saves", "survival_nether", "survival_the_end", "survival"}},
      {"motd=x\r\n  level-name = \r\nlevel-name=../x\nlevel-name=  hard core \r\n",
       {"saves", "hard core_nether", "hard core_the_end", "hard core"}},
      {"level-name=a:b\nlevel-name=..\n", {"saves", "world_nether", "world_the_end", "world"}},
  };
  for (const auto& c : cases) EXPECT_EQ(world_backup_paths(c.properties), c.worlds);
  const auto server = backup_entry_paths("level-name=w", false);
  EXPECT_THAT(server.folders, ::testing::ElementsAre("mods", "config"));
  EXPECT_THAT(server.files, ::testing::ElementsAre("server.properties", "ops.json", "whitelist.json",
                                                   "banned-players.json", "banned-ips.json"));
  EXPECT_TRUE(backup_entry_paths(std::nullopt, true).files.empty());
}

}  // namespace
}  // namespace corvane::backup
