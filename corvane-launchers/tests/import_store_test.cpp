// SPDX-License-Identifier: MIT
#include "corvane/launchers/import_store.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane/db/pool.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::launchers {
namespace {

using corvane::testing::exec_sql;
using corvane::testing::process_data_root;

class ImportStore : public ::testing::Test {
 protected:
  void SetUp() override {
    process_data_root();
    exec_sql("DELETE FROM play_sessions; DELETE FROM instances;");
  }

  static LauncherInstance source() {
    LauncherInstance s;
    s.name = "Old pack";
    s.path = R"(C:\Users\Me\Prism\Instances\Pack\)";
    s.minecraft_version = "1.20.1";
    s.loader = "Fabric";
    s.loader_version = "0.15.7";
    s.source_launcher = LauncherType::AtLauncher;
    s.notes = "From a modpack";
    s.java_args = "-Xss2M";
    s.memory_max = 6144;
    s.confidence = 90;
    return s;
  }
  static MemoryDefaults defaults(base::Result<std::int32_t> min, base::Result<std::int32_t> max) {
    return {[min] { return min; }, [max] { return max; }};
  }
  // One column of the row, as text ("NULL" for none).
  static std::string column(const std::string& id, const std::string& name) {
    auto conn = db::get_pooled_conn();
    auto value = (*conn)->query_value<std::optional<std::string>>(
        "SELECT CAST(" + name + " AS TEXT) FROM instances WHERE id = ?1", id);
    return value && *value && **value ? ***value : "NULL";
  }
};

TEST_F(ImportStore, KeyNamesTheSourceFolderWhateverItsSpelling) {
  LauncherInstance a = source();
  LauncherInstance b = source();
  b.path = "c:/users/me/prism/instances/pack";
  EXPECT_EQ(import_key(a), "a_t_launcher:c:/users/me/prism/instances/pack");
  EXPECT_EQ(import_key(a), import_key(b));
  b.source_launcher = LauncherType::Prism;
  EXPECT_NE(import_key(a), import_key(b));
}

TEST_F(ImportStore, RowIsWrittenFromTheSourceRecord) {
  ASSERT_TRUE(store_imported_instance_job("abcd1234", "New pack", "/data/instances/abcd1234", source(),
                                          defaults(768, 1024)));
  const std::pair<std::string, std::string> expected[] = {
      {"name", "New pack"},
      {"version", "1.20.1"},
      {"loader", "Fabric"},
      {"loader_version", "0.15.7"},
      {"instance_type", "client"},
      {"java_version", "17"},
      {"java_path", "NULL"},
      {"memory_min", "768"},
      {"memory_max", "6144"},
      {"java_args", "-Xss2M"},
      {"game_args", "NULL"},
      {"dir", "/data/instances/abcd1234"},
      {"status", "stopped"},
      {"total_playtime", "0"},
      {"notes", "Imported from ATLauncher\nFrom a modpack"},
      {"share_mode", "default"},
      {"rcon_enabled", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(column("abcd1234", name), value) << name;
  const std::string created = column("abcd1234", "created_at");
  EXPECT_TRUE(created.ends_with("+00:00")) << created;
  EXPECT_EQ(column("abcd1234", "updated_at"), created);
}

TEST_F(ImportStore, MemoryFallsBackWhenTheSettingsCannotBeRead) {
  LauncherInstance s = source();
  s.memory_max.reset();
  s.notes.reset();
  s.instance_type = instances::InstanceType::Server;
  const auto failed = std::unexpected(base::LauncherError::database(1, "locked"));
  ASSERT_TRUE(insert_imported_instance("m1", "M", "/d/m1", s, defaults(failed, failed)));
  EXPECT_EQ(column("m1", "memory_min"), "2048");
  EXPECT_EQ(column("m1", "memory_max"), "4096");
  EXPECT_EQ(column("m1", "notes"), "NULL");
  EXPECT_EQ(column("m1", "instance_type"), "server");
}

TEST_F(ImportStore, PlayTimeComesAlongOncePerSource) {
  LauncherInstance s = source();
  s.total_playtime_secs = 5400;
  s.last_played = "2024-05-01T10:00:00Z";
  ASSERT_TRUE(insert_imported_instance("p1", "P", "/d/p1", s, defaults(512, 2048)));
  EXPECT_EQ(column("p1", "total_playtime"), "5400");
  EXPECT_EQ(column("p1", "last_played"), "2024-05-01T10:00:00Z");
  // The same source again: a second copy gets nothing new.
  ASSERT_TRUE(insert_imported_instance("p2", "P2", "/d/p2", s, defaults(512, 2048)));
  EXPECT_EQ(column("p2", "total_playtime"), "0");
}

TEST_F(ImportStore, AFailedInsertIsADatabaseError) {
  ASSERT_TRUE(insert_imported_instance("dup", "A", "/d/a", source(), defaults(512, 2048)));
  auto again = store_imported_instance_job("dup", "B", "/d/b", source(), defaults(512, 2048));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, ForeignLauncherError::Kind::Database);
  EXPECT_NE(error_text(again.error(), false).find("Database error: "), std::string::npos);
  EXPECT_EQ(column("dup", "name"), "A");
}

TEST_F(ImportStore, ForeignIdsAndNamesPassTheChecksOfThePage) {
  struct Case {
    std::string name;
    std::string version;
    std::optional<std::string> loader_version;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Pack", "../../evil", "0.15.7", "Invalid version id: ../../evil"},
      {"Pack", "1.20.1", "0.15/../../x", "Invalid loader version: 0.15/../../x"},
      {"Pa\nck", "1.20.1", "0.15.7", "Instance name contains a control character"},
  };
  for (const auto& c : cases) {
    LauncherInstance s = source();
    s.minecraft_version = c.version;
    s.loader_version = c.loader_version;
    auto stored = insert_imported_instance("bad", c.name, "/d/bad", s, defaults(512, 2048));
    ASSERT_FALSE(stored.has_value()) << c.text;
    EXPECT_EQ(stored.error().kind, ForeignLauncherError::Kind::InvalidFormat);
    EXPECT_EQ(stored.error().payload, c.text);
    EXPECT_EQ(column("bad", "id"), "NULL");
  }
  LauncherInstance latest = source();
  latest.loader_version = "";
  EXPECT_TRUE(insert_imported_instance("latest", "Pack", "/d/latest", latest, defaults(512, 2048)));
}

}  // namespace
}  // namespace corvane::launchers
