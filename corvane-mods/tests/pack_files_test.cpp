// SPDX-License-Identifier: MIT
// A world's data packs on disk, and the index record of a shared pack placed into an instance.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/mods/datapacks.hpp"
#include "corvane/mods/placed_file.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::mods {
namespace {

namespace fs = std::filesystem;
using corvane::testing::write_file;

TEST(WorldDatapacks, CountsEntriesThatAreNotHidden) {
  corvane::testing::TempDir dir;
  const fs::path world = dir / "saves" / "w";
  EXPECT_EQ(count_world_datapacks(world), 0u);
  fs::create_directories(world / "datapacks" / "folder-pack");
  write_file(world / "datapacks" / "zipped.zip", "z");
  write_file(world / "datapacks" / ".DS_Store", "");
  EXPECT_EQ(count_world_datapacks(world), 2u);
}

TEST(PlacedFile, IndexRecordKeepsItsKeyOrderAndWideTimes) {
  PlacedFile file{"shared/\"x\".zip", 42, 0};
  file.modified_ms = (static_cast<Uint128>(1) << 64) + 5;
  EXPECT_EQ(placed_file_json(file, 1),
            "{\n    \"path\": \"shared/\\\"x\\\".zip\",\n    \"len\": 42,\n    \"modified_ms\": "
            "18446744073709551621\n  }");
  EXPECT_EQ(nlohmann::json::parse(placed_file_json({"p", 1, 1700000000000})).dump(),
            R"({"len":1,"modified_ms":1700000000000,"path":"p"})");
}

}  // namespace
}  // namespace corvane::mods
