// SPDX-License-Identifier: MIT
#include "corvane/storage/stat_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class StatFilesTest : public testing::DataFolderTest {
 protected:
  fs::path elsewhere() const { return base::base_dir().parent_path() / "elsewhere"; }
  void TearDown() override { fs::remove_all(elsewhere()); }
};

TEST_F(StatFilesTest, SizesPositionForPositionInsideTheLaunchersFolders) {
  const fs::path a = base::instances_dir() / "x" / "a.bin";
  write_file(a, std::string(123, 'a'));
  write_file(base::cache_dir() / "empty", "");
  // An instance whose folder lies outside the data folder is one of ours too.
  add_instance("ext", "External", "1.20.1", (elsewhere() / "ext").string());
  write_file(elsewhere() / "ext" / "mods" / "m.jar", std::string(9, 'm'));

  EXPECT_TRUE(stat_files_batch({}).value().empty());
  auto sizes = stat_files_batch({a.string(), (base::cache_dir() / "missing").string(), a.string(),
                                 (base::cache_dir() / "empty").string(),
                                 (elsewhere() / "ext" / "mods" / "m.jar").string()});
  ASSERT_TRUE(sizes.has_value()) << sizes.error().display();
  EXPECT_THAT(*sizes, ::testing::ElementsAre(123u, 0u, 123u, 0u, 9u));
}

TEST_F(StatFilesTest, AnyPathOutsideTheLaunchersFoldersFailsTheCall) {
  write_file(elsewhere() / "secret", "s");
  fs::create_directory_symlink(elsewhere(), base::cache_dir() / "link-out");
  const std::string inside = (base::cache_dir() / "f").string();
  for (const std::string& bad :
       {std::string("/etc/passwd"), (elsewhere() / "secret").string(),
        (base::cache_dir() / "link-out" / "secret").string(),
        base::base_dir().string() + "/../elsewhere/secret", std::string("relative/file"), std::string("")}) {
    auto r = stat_files_batch({inside, bad});
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind, base::ErrorKind::InvalidConfig);
    EXPECT_EQ(r.error().text, "Path is outside the launcher's folders: " + bad);
  }
}

}  // namespace
}  // namespace corvane::storage
