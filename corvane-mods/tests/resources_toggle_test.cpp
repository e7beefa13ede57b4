// SPDX-License-Identifier: MIT
// Pack rows and files switched on and off, and profiles applied to them.
#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/mods/profiles.hpp"
#include "corvane/mods/resource_store.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::mods {
namespace {

namespace fs = std::filesystem;
using corvane::testing::DataFolderTest;
using corvane::testing::exec_sql;
using corvane::testing::read_file;
using corvane::testing::write_file;

class ResourcesTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exec_sql("DELETE FROM resourcepacks; DELETE FROM shaderpacks; DELETE FROM datapacks;");
    add_instance("inst", "Inst");
  }

  // Adds a pack row and answers its id.
  static std::int64_t add_pack(ResourceKind kind, const std::string& name, bool enabled,
                               std::optional<std::string> instance = "inst",
                               std::optional<std::string> world = std::nullopt) {
    auto conn = db::get_pooled_conn();
    EXPECT_TRUE(conn.has_value());
    const bool datapack = kind == ResourceKind::Datapack;
    const std::string sql = fmt::format(
        "INSERT INTO {} (instance_id, is_global, slug, name, version, source, file_name, enabled, "
        "installed_at, "
        "updated_at{}) VALUES (?1, ?2, ?3, ?3, '1', 'local', ?4, ?5, 'old', 'old'{})",
        resource_table(kind), datapack ? ", world" : "", datapack ? ", ?6" : "");
    auto ok = datapack ? (*conn)->execute(sql, instance, false, name, name + ".zip", enabled, world)
                       : (*conn)->execute(sql, instance, !instance, name, name + ".zip", enabled);
    EXPECT_TRUE(ok.has_value()) << ok.error().display();
    return (*conn)->last_insert_rowid();
  }

  static std::pair<bool, std::string> row_state(ResourceKind kind, std::int64_t id) {
    auto conn = db::get_pooled_conn();
    auto row = (*conn)->query_optional(
        fmt::format("SELECT enabled, updated_at FROM {} WHERE id = ?1", resource_table(kind)),
        [](const db::Row& r) { return r.read_pair<bool, std::string>(); }, id);
    return row.value().value();
  }

  static fs::path pack_dir(const char* folder) { return base::instances_dir() / "inst" / folder; }
};

TEST_F(ResourcesTest, SwitchingRenamesTheFileAndWritesTheRow) {
  const auto id = add_pack(ResourceKind::Resourcepack, "Faithful", true);
  write_file(pack_dir("resourcepacks") / "Faithful.zip", "pack");

  ASSERT_TRUE(set_resource_enabled(ResourceKind::Resourcepack, id, false));
  EXPECT_FALSE(fs::exists(pack_dir("resourcepacks") / "Faithful.zip"));
  EXPECT_EQ(read_file(pack_dir("resourcepacks") / "Faithful.zip.disabled"), "pack");
  auto [enabled, updated_at] = row_state(ResourceKind::Resourcepack, id);
  EXPECT_FALSE(enabled);
  EXPECT_NE(updated_at, "old");

  // Already off: nothing to rename, the row is still written.
  ASSERT_TRUE(set_resource_enabled(ResourceKind::Resourcepack, id, false));
  EXPECT_TRUE(fs::exists(pack_dir("resourcepacks") / "Faithful.zip.disabled"));

  ASSERT_TRUE(set_resource_enabled(ResourceKind::Resourcepack, id, true));
  EXPECT_EQ(read_file(pack_dir("resourcepacks") / "Faithful.zip"), "pack");
  EXPECT_TRUE(row_state(ResourceKind::Resourcepack, id).first);
}

TEST_F(ResourcesTest, RowsWithoutUsableFilesStillSwitch) {
  const auto missing = add_pack(ResourceKind::Shader, "Gone", true);
  ASSERT_TRUE(set_resource_enabled(ResourceKind::Shader, missing, false));
  EXPECT_FALSE(row_state(ResourceKind::Shader, missing).first);

  const auto unsafe = add_pack(ResourceKind::Shader, "Unsafe", true);
  exec_sql("UPDATE shaderpacks SET file_name = '../x.zip' WHERE name = 'Unsafe'");
  write_file(base::instances_dir() / "inst" / "x.zip", "outside");
  base::log::Capture capture;
  ASSERT_TRUE(set_resource_enabled(ResourceKind::Shader, unsafe, false));
  EXPECT_TRUE(fs::exists(base::instances_dir() / "inst" / "x.zip"));
  EXPECT_FALSE(row_state(ResourceKind::Shader, unsafe).first);
  EXPECT_TRUE(capture.contains(
      base::log::Level::Warn,
      fmt::format("Skipping filesystem rename for resource {} — unsafe file_name in DB: ../x.zip", unsafe)));
}

TEST_F(ResourcesTest, FailuresChangeNothing) {
  auto missing = set_resource_enabled(ResourceKind::Resourcepack, 999'999, false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, base::ErrorKind::Database);

  const auto pack = add_pack(ResourceKind::Datapack, "Bad", true, "inst", "../../elsewhere");
  auto unsafe_world = set_resource_enabled(ResourceKind::Datapack, pack, false);
  ASSERT_FALSE(unsafe_world.has_value());
  EXPECT_EQ(unsafe_world.error().text, "Небезопасный путь мира: ../../elsewhere");
  EXPECT_TRUE(row_state(ResourceKind::Datapack, pack).first);

  // A rename onto a non-empty folder fails: the row keeps its state.
  const auto held = add_pack(ResourceKind::Resourcepack, "Held", true);
  write_file(pack_dir("resourcepacks") / "Held.zip", "pack");
  write_file(pack_dir("resourcepacks") / "Held.zip.disabled" / "inner", "x");
  EXPECT_FALSE(set_resource_enabled(ResourceKind::Resourcepack, held, false).has_value());
  EXPECT_TRUE(row_state(ResourceKind::Resourcepack, held).first);
}

TEST_F(ResourcesTest, DataPackFoldersSwitchInTheirWorld) {
  const auto id = add_pack(ResourceKind::Datapack, "MyPack", true, "inst", "saves/My World");
  exec_sql("UPDATE datapacks SET file_name = 'MyPack'");
  const auto dir = pack_dir("saves") / "My World" / "datapacks";
  write_file(dir / "MyPack" / "pack.mcmeta", "{}");
  ASSERT_TRUE(set_resource_enabled(ResourceKind::Datapack, id, false));
  EXPECT_TRUE(fs::exists(dir / "MyPack.disabled" / "pack.mcmeta"));
}

TEST_F(ResourcesTest, QueryChoosesTheScope) {
  add_pack(ResourceKind::Resourcepack, "zeta", true);
  add_pack(ResourceKind::Resourcepack, "Beta", true, std::nullopt);
  add_pack(ResourceKind::Resourcepack, "alpha", false);
  add_pack(ResourceKind::Datapack, "b", true, "inst", "saves/w1");
  add_pack(ResourceKind::Datapack, "a", true, "inst", "saves/w2");
  exec_sql("UPDATE resourcepacks SET update_available = NULL, is_global = 2 WHERE name = 'zeta'");
  const auto names = [](const base::Result<std::vector<InstalledResource>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list.value()) out.push_back(r.name);
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(query_resources("inst", std::nullopt, ResourceKind::Resourcepack, true)),
            (Names{"Beta", "alpha", "zeta"}));
  EXPECT_EQ(names(query_resources("inst", "ignored", ResourceKind::Resourcepack, false)),
            (Names{"alpha", "zeta"}));
  EXPECT_EQ(names(query_resources(std::nullopt, std::nullopt, ResourceKind::Resourcepack, false)),
            (Names{"Beta"}));
  EXPECT_EQ(names(query_resources("inst", std::nullopt, ResourceKind::Datapack, true)), (Names{"b", "a"}));
  EXPECT_EQ(names(query_resources("inst", "saves/w2", ResourceKind::Datapack, true)), (Names{"a"}));
  EXPECT_TRUE(query_resources(std::nullopt, std::nullopt, ResourceKind::Datapack, true)->empty());

  auto zeta = query_resources("inst", std::nullopt, ResourceKind::Resourcepack, false)->back();
  EXPECT_FALSE(zeta.is_global);
  EXPECT_FALSE(zeta.update_available);
  EXPECT_EQ(zeta.world, std::nullopt);
  auto datapack = query_resources("inst", "saves/w1", ResourceKind::Datapack, true)->front();
  EXPECT_EQ(datapack.world, "saves/w1");
  EXPECT_EQ(datapack.resource_type, ResourceKind::Datapack);
}

TEST_F(ResourcesTest, ProfileSwitchesOnlyWhatDiffers) {
  const auto on_kept = add_pack(ResourceKind::Resourcepack, "a", true);
  const auto off_wanted = add_pack(ResourceKind::Resourcepack, "b", false);
  const auto on_unwanted = add_pack(ResourceKind::Resourcepack, "c", true);
  const auto off_kept = add_pack(ResourceKind::Resourcepack, "d", false);
  const auto shared = add_pack(ResourceKind::Resourcepack, "shared", true, std::nullopt);
  exec_sql("UPDATE resourcepacks SET updated_at = 'old'");

  base::log::Capture capture;
  apply_profile_to_pack_kind("inst", ResourceKind::Resourcepack, {on_kept, off_wanted});
  EXPECT_EQ(row_state(ResourceKind::Resourcepack, on_kept), std::make_pair(true, std::string("old")));
  EXPECT_TRUE(row_state(ResourceKind::Resourcepack, off_wanted).first);
  EXPECT_FALSE(row_state(ResourceKind::Resourcepack, on_unwanted).first);
  EXPECT_EQ(row_state(ResourceKind::Resourcepack, off_kept), std::make_pair(false, std::string("old")));
  EXPECT_EQ(row_state(ResourceKind::Resourcepack, shared), std::make_pair(true, std::string("old")));
  EXPECT_TRUE(capture.lines("corvane_lib::commands::profiles").empty());

  apply_profile_to_pack_kind("inst", ResourceKind::Resourcepack, {});
  for (auto id : {on_kept, off_wanted, on_unwanted, off_kept}) {
    EXPECT_FALSE(row_state(ResourceKind::Resourcepack, id).first);
  }
}

TEST_F(ResourcesTest, ProfileLogsFailedSwitchesAndGoesOn) {
  const auto bad = add_pack(ResourceKind::Datapack, "bad", false, "inst", "..");
  const auto good = add_pack(ResourceKind::Datapack, "good", false, "inst", "saves/w");
  base::log::Capture capture;
  apply_profile_to_pack_kind("inst", ResourceKind::Datapack, {bad, good});
  EXPECT_TRUE(capture.contains(base::log::Level::Warn,
                               fmt::format("Profile apply: toggle Datapack {}: Invalid configuration: "
                                           "Небезопасный путь мира: ..",
                                           bad)));
  EXPECT_TRUE(row_state(ResourceKind::Datapack, good).first);
}

}  // namespace
}  // namespace corvane::mods
