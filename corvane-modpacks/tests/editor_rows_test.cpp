// SPDX-License-Identifier: MIT
// The modpack editor's project, project-mod, optional-group and assignment rows.
#include "corvane/modpacks/editor_rows.hpp"

#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/memory_db.hpp"

namespace corvane::modpacks {
namespace {

namespace codec = base::codec;

class EditorRows : public ::testing::Test {
 protected:
  db::Connection conn = corvane::testing::memory_database(
      "CREATE TABLE modpack_optional_assignments (mod_id TEXT, default_enabled INTEGER, "
      "note TEXT, conflicts_with TEXT);");
};

TEST_F(EditorRows, ConflictsListIsLoggedOnlyWhenDamaged) {
  ASSERT_TRUE(
      conn.execute_batch("INSERT INTO modpack_optional_assignments VALUES ('a', 1, NULL, NULL);"
                         "INSERT INTO modpack_optional_assignments VALUES ('b', 2, 'n', '[\"x\"');"
                         "INSERT INTO modpack_optional_assignments VALUES ('c', 0, NULL, '[\"a\",\"b\"]');"));
  base::log::Capture capture;
  auto rows = conn.query_all(
      "SELECT mod_id, default_enabled, note, conflicts_with FROM modpack_optional_assignments ORDER BY "
      "mod_id",
      optional_assignment_from_row);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(codec::to_json(*rows),
            R"([{"mod_id":"a","default_enabled":true,"note":null,"conflicts_with":[]},)"
            R"({"mod_id":"b","default_enabled":true,"note":"n","conflicts_with":[]},)"
            R"({"mod_id":"c","default_enabled":false,"note":null,"conflicts_with":["a","b"]}])");
  auto lines = capture.lines("corvane_lib::modpack_editor");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_TRUE(lines[0].message.starts_with(R"([modpack_editor] Invalid conflicts JSON '["x"': )"))
      << lines[0].message;
}

TEST_F(EditorRows, ProjectRowsReadTheirColumnsAndWriteTheirJson) {
  auto summary = conn.query_optional(
      "SELECT 'p', 'Pack', '1.0', '1.20.1', 'fabric', NULL, 'me', NULL, NULL, 'c', 'u', 3 AS mods_count",
      project_summary_from_row);
  ASSERT_TRUE(summary.has_value() && summary->has_value());
  EXPECT_EQ(codec::to_json(**summary),
            R"({"id":"p","name":"Pack","version":"1.0","minecraft_version":"1.20.1","loader":"fabric",)"
            R"("loader_version":null,"author":"me","description":null,"icon_path":null,"mods_count":3,)"
            R"("created_at":"c","updated_at":"u"})");
  auto negative = conn.query_optional(
      "SELECT 'p', 'Pack', '1.0', '1.20.1', 'fabric', NULL, NULL, NULL, NULL, 'c', 'u', -1 AS mods_count",
      project_summary_from_row);
  ASSERT_FALSE(negative.has_value());
  EXPECT_EQ(negative.error().text, "Integer -1 out of range at index: 11, name: mods_count");

  auto group = conn.query_optional("SELECT 'g', 'Shaders', NULL, 'single', 2", optional_group_from_row);
  ASSERT_TRUE(group.has_value() && group->has_value());
  EXPECT_EQ(
      codec::to_json(**group),
      R"({"id":"g","name":"Shaders","description":null,"selection_type":"single","sort_order":2,"mods":[]})");

  auto mod = conn.query_optional(
      "SELECT 7, 'sodium', 'sodium', 'Sodium', '0.5', 'sodium.jar', NULL, 1024, 'modrinth', 'AANobbMI', NULL,"
      " NULL, NULL, 1, 'client', 0, 'c', 'mod', NULL, 0",
      project_mod_from_row);
  ASSERT_TRUE(mod.has_value() && mod->has_value());
  EXPECT_EQ(
      codec::to_json(**mod),
      R"({"id":7,"mod_id":"sodium","slug":"sodium","name":"Sodium","version":"0.5","filename":"sodium.jar",)"
      R"("sha256":null,"size":1024,"source":"modrinth","source_id":"AANobbMI","source_version_id":null,)"
      R"("download_url":null,"icon_url":null,"required":true,"side":"client","sort_order":0,)"
      R"("created_at":"c","content_type":"mod","file_hash":null,"enabled":false})");
}

}  // namespace
}  // namespace corvane::modpacks
