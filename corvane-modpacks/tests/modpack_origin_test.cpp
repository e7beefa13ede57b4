// SPDX-License-Identifier: MIT
// Where a modpack-installed instance came from, its applied patches and its mods.
#include "corvane/modpacks/modpack_origin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/testing/data_folder_test.hpp"

namespace corvane::modpacks {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class ModpackOriginTest : public testing::DataFolderTest {};

TEST_F(ModpackOriginTest, ProvenanceAndAppliedPatches) {
  add_instance("i", "I");
  EXPECT_EQ(load_modpack_provenance("i").value(), std::nullopt);
  testing::exec_sql(
      "INSERT INTO instance_modpack_provenance (instance_id, source, project_id, version_id, version_name) "
      "VALUES ('i', 'modrinth', 'p1', 'v1', 'Pack 1.0')");
  auto found = load_modpack_provenance("i").value();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->project_id, "p1");
  EXPECT_EQ(found->version_name, "Pack 1.0");
  EXPECT_EQ(found->version_number, std::nullopt);

  const fs::path inst = base::instances_dir() / "i";
  const fs::path file = inst / ".corvane" / "applied_patches.json";
  EXPECT_TRUE(load_applied_patches(inst).empty());
  write_file(file, R"([{"patch_hash":"h1","description":"d","applied_at":"t","base_modpack_name":"P"},
                       {"patch_hash":"h2","description":"","applied_at":"t2","base_modpack_name":"P"}]  )");
  auto patches = load_applied_patches(inst);
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[1].patch_hash, "h2");
  for (std::string_view bad : {R"({"patch_hash":"h"})", "[] x", R"([{"patch_hash":"h"}])", "[1]"}) {
    write_file(file, bad);
    EXPECT_TRUE(load_applied_patches(inst).empty()) << bad;
  }
}

TEST_F(ModpackOriginTest, InstalledModNames) {
  const fs::path inst = base::instances_dir() / "i";
  for (const char* name : {"Foo.jar", "foo.jar.disabled", "Foo.JAR.disabled", "Ünï.jar",
                           "x.jar.disabled.disabled", "readme.txt"}) {
    write_file(inst / "mods" / name, name);
  }
  EXPECT_THAT(installed_mod_names(inst), ::testing::UnorderedElementsAre("foo.jar", "ünï.jar"));
  EXPECT_TRUE(installed_mod_names(base::instances_dir() / "none").empty());
}

}  // namespace
}  // namespace corvane::modpacks
