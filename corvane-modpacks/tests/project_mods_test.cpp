// SPDX-License-Identifier: MIT
#include "corvane/modpacks/project_mods.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::modpacks {
namespace {

class ProjectModsTest : public testing::DataFolderTest {
 protected:
  static ProjectContentEntry mod_entry(const std::string& slug, const std::string& version) {
    ProjectModData data;
    data.slug = slug;
    data.name = slug + " name";
    data.version = version;
    data.source = "modrinth";
    data.file_name = slug + ".jar";
    data.timestamp = "2025-01-01T00:00:00+00:00";
    data.source_id = "AANobbMI";
    data.file_size = 1234;
    data.enabled = false;
    return {"mod", data};
  }

  static std::vector<std::string> rows() {
    auto conn = db::get_pooled_conn();
    return (*conn)
        ->query_all(
            "SELECT slug || '|' || version || '|' || minecraft_version || '|' || enabled || '|' || "
            "installed_at || '|' || updated_at || '|' || ifnull(source_id, '-') || '|' || "
            "ifnull(file_size, '-') || '|' || ifnull(file_hash, '-') FROM mods ORDER BY slug",
            [](const db::Row& r) { return r.get<std::string>(0); })
        .value();
  }
};

TEST_F(ProjectModsTest, RecordsModEntriesOnlyAndReplacesOnRerun) {
  add_instance("build", "Build");
  ProjectContentEntry pack{"resourcepack", std::nullopt};
  ProjectContentEntry mod_without_data{"mod", std::nullopt};
  ProjectContentEntry shader_with_data = mod_entry("shader", "1");
  shader_with_data.kind = "shader";

  register_project_mods("build", "1.20.1", {pack, shader_with_data, mod_without_data});
  EXPECT_TRUE(rows().empty());

  register_project_mods("build", "1.20.1", {mod_entry("sodium", "0.5"), pack});
  register_project_mods("build", "1.21", {mod_entry("sodium", "0.6"), mod_entry("lithium", "1")});
  EXPECT_EQ(rows(),
            (std::vector<std::string>{
                "lithium|1|1.21|0|2025-01-01T00:00:00+00:00|2025-01-01T00:00:00+00:00|AANobbMI|1234|-",
                "sodium|0.6|1.21|0|2025-01-01T00:00:00+00:00|2025-01-01T00:00:00+00:00|AANobbMI|1234|-",
            }));
}

TEST_F(ProjectModsTest, FailedRowIsLoggedAndTheRestGoOn) {
  // No instance row: the foreign key refuses every insert.
  base::log::Capture capture;
  register_project_mods("missing", "1.20.1", {mod_entry("a", "1"), mod_entry("b", "1")});
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(capture.contains(base::log::Level::Warn,
                               "Failed to register mod 'a' in DB: FOREIGN KEY constraint failed"));
  EXPECT_TRUE(capture.contains(base::log::Level::Warn,
                               "Failed to register mod 'b' in DB: FOREIGN KEY constraint failed"));
}

}  // namespace
}  // namespace corvane::modpacks
