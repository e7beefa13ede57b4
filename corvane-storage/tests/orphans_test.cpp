// SPDX-License-Identifier: MIT
#include "corvane/storage/orphans.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class OrphansTest : public testing::DataFolderTest {
 protected:
  fs::path outside() const { return base::base_dir().parent_path() / "outside"; }
  void TearDown() override { fs::remove_all(outside()); }
};

std::vector<std::string> names_of(const std::vector<OrphanedFolder>& found) {
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  return names;
}

TEST_F(OrphansTest, OnlyFoldersWithoutARowAreOffered) {
  add_instance("alpha", "Alpha");
  add_instance("beta", "Beta");
  write_file(base::instances_dir() / "alpha" / "mods" / "a.jar", std::string(5000, 'a'));
  fs::create_directories(base::instances_dir() / "beta");
  write_file(base::instances_dir() / "stray-small" / "f", std::string(10, 's'));
  write_file(base::instances_dir() / "stray-big" / "f", std::string(900, 'b'));
  write_file(base::instances_dir() / "Alpha" / "f", "");  // ids compare with case
  write_file(base::instances_dir() / "notes.txt", "plain files are never offered");
  write_file(outside() / "payload", std::string(77, 'o'));
  fs::create_directory_symlink(outside(), base::instances_dir() / "link-out");

  auto found = get_orphaned_folders();
  ASSERT_TRUE(found.has_value()) << found.error().display();
  EXPECT_THAT(names_of(*found),
              ::testing::UnorderedElementsAre("stray-small", "stray-big", "Alpha", "link-out"));
  EXPECT_EQ((*found)[0].name, "stray-big");
  EXPECT_EQ((*found)[0].size, 900u);
  EXPECT_EQ((*found)[0].path, (base::instances_dir() / "stray-big").string());
  EXPECT_EQ((*found)[1].name, "link-out");  // measured by the folder it points to
  EXPECT_EQ((*found)[1].size, 77u);
  EXPECT_EQ(base::codec::to_json((*found)[0]),
            R"({"path":")" + (*found)[0].path + R"(","name":"stray-big","size":900})");

  testing::exec_sql("DELETE FROM instances");
  found = get_orphaned_folders();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size(), 6u);
}

TEST_F(OrphansTest, RemovalRefusesPathsOutsideTheInstancesFolder) {
  write_file(outside() / "victim" / "keep.txt", "keep");
  fs::create_directories(base::instances_dir() / "stray" / "nested");
  // Another name for the instances folder, through a link that lies outside it.
  fs::create_directory_symlink(base::instances_dir(), outside() / "alias");
  const std::string inst = base::instances_dir().string();
  for (const std::string& bad :
       {inst, inst + "/", inst + "/stray/nested", inst + "/stray/..", inst + "/../cache",
        std::string("instances/stray"), (outside() / "victim").string(),
        (outside() / "alias" / "stray").string(), inst + "/./stray", std::string("")}) {
    auto r = delete_orphaned_folder(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind, base::ErrorKind::InvalidConfig);
    EXPECT_EQ(r.error().text, "Path is not inside instances directory") << bad;
  }
  EXPECT_TRUE(fs::exists(base::instances_dir() / "stray" / "nested"));
  EXPECT_TRUE(fs::exists(outside() / "victim" / "keep.txt"));
}

TEST_F(OrphansTest, RemovingALinkThatPointsOutRemovesOnlyTheLink) {
  write_file(outside() / "victim" / "keep.txt", "keep");
  fs::create_directory_symlink(outside() / "victim", base::instances_dir() / "link-out");
  base::log::Capture capture;
  const std::string path = (base::instances_dir() / "link-out").string();
  auto freed = delete_orphaned_folder(path);
  ASSERT_TRUE(freed.has_value()) << freed.error().display();
  EXPECT_EQ(*freed, 4u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(base::instances_dir() / "link-out")));
  EXPECT_EQ(testing::read_file(outside() / "victim" / "keep.txt"), "keep");
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Deleted orphaned folder: " + path + " (4 bytes)"));
}

TEST_F(OrphansTest, RemovalSparesInstancesAndAnswersZeroForVanishedFolders) {
  add_instance("alpha", "Alpha");
  write_file(base::instances_dir() / "alpha" / "f", "data");
  auto r = delete_orphaned_folder((base::instances_dir() / "alpha").string());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "This folder belongs to an existing instance");
  EXPECT_TRUE(fs::exists(base::instances_dir() / "alpha" / "f"));

  base::log::Capture capture;
  auto gone = delete_orphaned_folder((base::instances_dir() / "never-there").string());
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(*gone, 0u);
  EXPECT_TRUE(capture.lines("corvane_lib::paths").empty());
}

TEST_F(OrphansTest, DeleteAllRemovesEveryOrphanAndKeepsInstances) {
  add_instance("alpha", "Alpha");
  write_file(base::instances_dir() / "alpha" / "f", "keep");
  write_file(base::instances_dir() / "one" / "f", std::string(3, '1'));
  write_file(base::instances_dir() / "two" / "g" / "f", std::string(40, '2'));
  auto total = delete_all_orphaned_folders();
  ASSERT_TRUE(total.has_value());
  EXPECT_EQ(*total, 43u);
  EXPECT_FALSE(fs::exists(base::instances_dir() / "one"));
  EXPECT_FALSE(fs::exists(base::instances_dir() / "two"));
  EXPECT_TRUE(fs::exists(base::instances_dir() / "alpha" / "f"));
  EXPECT_EQ(delete_all_orphaned_folders().value_or(99), 0u);
  EXPECT_TRUE(get_orphaned_folders().value().empty());
}

}  // namespace
}  // namespace corvane::storage
