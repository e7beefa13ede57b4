// SPDX-License-Identifier: MIT
#include "corvane/instances/shared_packs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "corvane/base/paths.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(SharedPackPaths, ReadsEveryPlacedPathOnce) {
  TempDir dir;
  write_file(dir / ".corvane/shared-packs.json", R"({"version": 1, "files": [
      {"path": "resourcepacks/Faithful.zip", "len": 10, "modified_ms": 1700000000000},
      {"path": "shaderpacks/BSL.zip", "len": 0, "modified_ms": 340282366920938463463374607431768211455},
      {"path": "resourcepacks/Faithful.zip", "len": 10, "modified_ms": 1}]})");
  EXPECT_EQ(load_shared_pack_paths_async(dir.path()),
            (SharedPackPaths{"resourcepacks/Faithful.zip", "shaderpacks/BSL.zip"}));
}

TEST(SharedPackPaths, AnythingButAWellFormedIndexGivesNoPaths) {
  const std::vector<std::string> indexes = {
      "not json",
      "[]",
      R"({"files": {}})",
      R"({"other": []})",
      R"({"files": [{"path": "a", "len": 1}]})",
      R"({"files": [{"path": "a", "len": -1, "modified_ms": 1}]})",
      R"({"files": [{"path": 5, "len": 1, "modified_ms": 1}]})",
      R"({"files": [{"path": "ok", "len": 1, "modified_ms": 1}, "broken"]})",
      R"({"files": []} trailing)",
  };
  for (const auto& index : indexes) {
    TempDir dir;
    write_file(dir / ".corvane/shared-packs.json", index);
    EXPECT_TRUE(load_shared_pack_paths_async(dir.path()).empty()) << index;
  }
  TempDir without_index;
  EXPECT_TRUE(load_shared_pack_paths_async(without_index.path()).empty());
}

// The stores of the test program's data folder, emptied around each test.
class SharedPacks : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::outside_dir();
    clear_stores();
  }
  void TearDown() override { clear_stores(); }
  static void clear_stores() {
    for (const auto& store : {base::shared_resourcepacks_dir(), base::shared_shaderpacks_dir()}) {
      fs::remove_all(store);
      fs::create_directories(store);
    }
  }
  static void set_mtime(const fs::path& path, std::int64_t secs, long nsecs) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secs), nsecs}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  static std::vector<std::string> index_paths(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& file : read_shared_packs_index(dir).files) out.push_back(file.path);
    return out;
  }
  TempDir instance_;
};

TEST_F(SharedPacks, AttachPlacesWhatTheInstanceLacksInKindAndNameOrder) {
  const fs::path rp = base::shared_resourcepacks_dir();
  const fs::path sp = base::shared_shaderpacks_dir();
  for (auto name : {"Example.zip", "Disabled.zip", "b.zip", "Pack.ZIP", "notes.txt"})
    write_file(rp / name, std::string("store ") + name);
  fs::create_directories(rp / "Folder.zip");
  write_file(sp / "z.zip", "z");
  write_file(sp / "Old.zip", "old");
  set_mtime(sp / "Old.zip", -1000, 5);  // before 1970
  fs::create_symlink(rp / "b.zip", sp / "link.zip");
  write_file(instance_ / "resourcepacks" / "Example.zip", "mine");
  write_file(instance_ / "resourcepacks" / "Disabled.zip.disabled", "mine, off");

  auto attached = attach_shared_packs(instance_.path());
  ASSERT_TRUE(attached.has_value()) << attached.error().display();
  EXPECT_EQ(*attached, 4u);
  EXPECT_EQ(index_paths(instance_.path()),
            (std::vector<std::string>{"resourcepacks/Pack.ZIP", "resourcepacks/b.zip", "shaderpacks/Old.zip",
                                      "shaderpacks/z.zip"}));
  EXPECT_EQ(read_file(instance_ / "resourcepacks" / "Example.zip"), "mine");
  EXPECT_EQ(read_file(instance_ / "resourcepacks" / "b.zip"), "store b.zip");
  EXPECT_FALSE(fs::exists(instance_ / "resourcepacks" / "Disabled.zip"));
  EXPECT_FALSE(fs::exists(instance_ / "resourcepacks" / "notes.txt"));
  EXPECT_FALSE(fs::exists(instance_ / "shaderpacks" / "link.zip"));
  EXPECT_TRUE(read_shared_packs_index(instance_.path()).files[2].modified_ms == 0);

  // Attaching again takes the old placement out first and places it anew.
  EXPECT_EQ(attach_shared_packs(instance_.path()).value_or(0), 4u);

  auto detached = detach_shared_packs(instance_.path());
  ASSERT_TRUE(detached.has_value());
  EXPECT_EQ(*detached, 4u);
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  EXPECT_FALSE(fs::exists(instance_ / "resourcepacks" / "b.zip"));
  EXPECT_FALSE(fs::exists(instance_ / "shaderpacks" / "Old.zip"));
  EXPECT_EQ(read_file(instance_ / "resourcepacks" / "Example.zip"), "mine");
  EXPECT_TRUE(fs::exists(rp / "b.zip"));
}

TEST_F(SharedPacks, IndexIsWrittenPrettyAndOnlyWhileItListsFiles) {
  write_file(base::shared_resourcepacks_dir() / "a.zip", "abc");
  set_mtime(base::shared_resourcepacks_dir() / "a.zip", 1700000000, 123456789);
  ASSERT_EQ(attach_shared_packs(instance_.path()).value_or(0), 1u);
  EXPECT_EQ(read_file(instance_ / kSharedPackIndex),
            "{\n  \"files\": [\n    {\n      \"path\": \"resourcepacks/a.zip\",\n      \"len\": 3,\n"
            "      \"modified_ms\": 1700000000123\n    }\n  ]\n}");
  ASSERT_TRUE(write_shared_packs_index(instance_.path(), Record{}));
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  // Deleting an index that is not there is no failure.
  EXPECT_TRUE(write_shared_packs_index(instance_.path(), Record{}));
}

TEST_F(SharedPacks, DetachKeepsWhatTheUserPutInAPlacedFilesStead) {
  const fs::path rp = base::shared_resourcepacks_dir();
  for (auto name : {"kept.zip", "gone.zip", "same.zip", "folder.zip"}) write_file(rp / name, name);
  ASSERT_EQ(attach_shared_packs(instance_.path()).value_or(0), 4u);
  fs::remove(instance_ / "resourcepacks" / "kept.zip");
  write_file(instance_ / "resourcepacks" / "kept.zip", "the user's own pack");
  fs::remove(instance_ / "resourcepacks" / "gone.zip");
  fs::remove(instance_ / "resourcepacks" / "folder.zip");
  fs::create_directories(instance_ / "resourcepacks" / "folder.zip");

  auto detached = detach_shared_packs(instance_.path());
  ASSERT_TRUE(detached.has_value());
  EXPECT_EQ(*detached, 1u);
  EXPECT_EQ(read_file(instance_ / "resourcepacks" / "kept.zip"), "the user's own pack");
  EXPECT_TRUE(fs::is_directory(instance_ / "resourcepacks" / "folder.zip"));
  EXPECT_FALSE(fs::exists(instance_ / "resourcepacks" / "same.zip"));
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  // Forgotten: later detaches leave the user's file alone as well.
  EXPECT_EQ(detach_shared_packs(instance_.path()).value_or(99), 0u);
  EXPECT_TRUE(fs::exists(instance_ / "resourcepacks" / "kept.zip"));
}

TEST_F(SharedPacks, DetachWithoutAUsableIndexRemovesNothing) {
  EXPECT_EQ(detach_shared_packs(instance_.path()).value_or(99), 0u);
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  EXPECT_EQ(detach_shared_packs_job(instance_.path()).value_or(99), 0u);

  write_file(instance_ / "resourcepacks" / "p.zip", "pack");
  write_file(instance_ / kSharedPackIndex, "{broken");
  EXPECT_EQ(detach_shared_packs(instance_.path()).value_or(99), 0u);
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  EXPECT_TRUE(fs::exists(instance_ / "resourcepacks" / "p.zip"));
}

// The index lies inside the instance, where other programs and transfers may
// write: an entry naming anything but a file of a pack folder is never acted
// on, even when its size and time match.
TEST_F(SharedPacks, DetachNeverRemovesFilesOutsideThePackFolders) {
  TempDir outside;
  write_file(outside / "victim.txt", "keep me");
  set_mtime(outside / "victim.txt", 1700000000, 0);
  write_file(instance_ / "options.txt", "keep me");
  set_mtime(instance_ / "options.txt", 1700000000, 0);
  const std::string escape = fs::relative(outside / "victim.txt", instance_ / "resourcepacks").string();
  Record record;
  for (const auto& path :
       {"resourcepacks/" + escape, std::string("options.txt"), std::string("resourcepacks/")})
    record.files.push_back(PlacedFile{path, 7, 1700000000000});
  ASSERT_TRUE(write_shared_packs_index(instance_.path(), record));
  EXPECT_EQ(detach_shared_packs(instance_.path()).value_or(99), 0u);
  EXPECT_EQ(read_file(outside / "victim.txt"), "keep me");
  EXPECT_EQ(read_file(instance_ / "options.txt"), "keep me");
}

TEST_F(SharedPacks, AttachWithAnEmptyStorePlacesNothing) {
  EXPECT_EQ(attach_shared_packs_async(instance_.path()).value_or(99), 0u);
  EXPECT_FALSE(fs::exists(instance_ / kSharedPackIndex));
  fs::remove_all(base::shared_shaderpacks_dir());
  EXPECT_EQ(attach_shared_packs(instance_.path()).value_or(99), 0u);
}

}  // namespace
}  // namespace corvane::instances
