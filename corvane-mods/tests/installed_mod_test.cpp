// SPDX-License-Identifier: MIT
#include "corvane/mods/installed_mod.hpp"

#include <gtest/gtest.h>

#include "mods_fixture.hpp"

namespace corvane::mods::testing {
namespace {

class InstalledModTest : public ModsDbTest {};

TEST_F(InstalledModTest, ListIsOrderedByNameBytes) {
  add_instance("inst");
  add_instance("other");
  for (const char* name : {"b", "A", "a", "B"}) add_mod("inst", name);
  add_mod("other", "0");
  auto mods = load_instance_mods("inst");
  ASSERT_TRUE(mods.has_value()) << mods.error().display();
  std::vector<std::string> names;
  for (const auto& mod : *mods) names.push_back(mod.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a", "b"}));
  EXPECT_TRUE(load_instance_mods("nobody")->empty());
}

TEST_F(InstalledModTest, ColumnsMapOntoTheRecord) {
  add_instance("inst");
  const auto id = add_mod("inst", "sodium", true, "curseforge");
  exec_sql(
      "UPDATE mods SET mod_id = 'sodium', update_available = NULL, file_size = 0, "
      "auto_update = 0, client_side = 'required', version_id = '42'");
  auto mods = load_instance_mods("inst");
  ASSERT_TRUE(mods.has_value()) << mods.error().display();
  ASSERT_EQ(mods->size(), 1u);
  const auto& mod = mods->front();
  EXPECT_EQ(mod.id, id);
  EXPECT_EQ(mod.instance_id, "inst");
  EXPECT_EQ(mod.mod_id, "sodium");
  EXPECT_EQ(mod.source, ModOrigin::CurseForge);
  EXPECT_EQ(mod.file_name, "sodium.jar");
  EXPECT_EQ(mod.file_size, 0);
  EXPECT_TRUE(mod.enabled);
  EXPECT_FALSE(mod.auto_update);
  EXPECT_FALSE(mod.update_available);
  EXPECT_FALSE(mod.version_pinned);
  EXPECT_EQ(mod.client_side, "required");
  EXPECT_EQ(mod.server_side, "unknown");
  EXPECT_EQ(mod.version_id, "42");
  EXPECT_EQ(mod.source_id, std::nullopt);

  exec_sql("UPDATE mods SET update_available = 1, version_pinned = 7, file_size = NULL");
  mods = load_instance_mods("inst");
  ASSERT_TRUE(mods.has_value());
  EXPECT_TRUE(mods->front().update_available);
  EXPECT_TRUE(mods->front().version_pinned);
  EXPECT_EQ(mods->front().file_size, std::nullopt);
}

TEST_F(InstalledModTest, OneBadRowFailsTheWholeList) {
  struct Case {
    const char* update;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"UPDATE mods SET source = 'Modrinth' WHERE name = 'z'", "Unknown ModSource: Modrinth"},
      {"UPDATE mods SET enabled = NULL WHERE name = 'z'", "enabled"},
      {"UPDATE mods SET enabled = 4294967296 WHERE name = 'z'", "out of range"},
      {"UPDATE mods SET source = 1 WHERE name = 'z'", "source"},
  };
  add_instance("inst");
  add_mod("inst", "a");
  add_mod("inst", "z");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.update);
    exec_sql("UPDATE mods SET source = 'modrinth', enabled = 1");
    exec_sql(c.update);
    auto mods = load_instance_mods("inst");
    ASSERT_FALSE(mods.has_value());
    EXPECT_EQ(mods.error().kind, base::ErrorKind::Database);
    EXPECT_NE(mods.error().text.find(c.message_part), std::string::npos) << mods.error().text;
  }
}

}  // namespace
}  // namespace corvane::mods::testing
