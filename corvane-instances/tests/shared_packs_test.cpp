// SPDX-License-Identifier: MIT
#include "corvane/instances/shared_packs.hpp"

#include <gtest/gtest.h>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using testing::TempDir;
using testing::write_file;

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
  };
  for (const auto& index : indexes) {
    TempDir dir;
    write_file(dir / ".corvane/shared-packs.json", index);
    EXPECT_TRUE(load_shared_pack_paths_async(dir.path()).empty()) << index;
  }
  TempDir without_index;
  EXPECT_TRUE(load_shared_pack_paths_async(without_index.path()).empty());
}

}  // namespace
}  // namespace corvane::instances
