// SPDX-License-Identifier: MIT
#include "corvane/game/java_store.hpp"

#include <gtest/gtest.h>

#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

using testing::exec_sql;

class JavaStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM java_installations; DELETE FROM settings WHERE key LIKE 'active_java_%';");
  }

  static JavaInstallationRecord record(std::string version, std::string path, bool automatic) {
    return {std::move(version), std::move(path), "Adoptium", "x64", automatic};
  }

  static std::vector<JavaInstallationEntry> choices_of(std::uint32_t major) {
    auto choices = get_java_for_version(major);
    EXPECT_TRUE(choices);
    return choices ? *choices : std::vector<JavaInstallationEntry>{};
  }

  static std::vector<JavaInstallation> rows() {
    auto all = read_java_installations();
    EXPECT_TRUE(all);
    return all ? *all : std::vector<JavaInstallation>{};
  }
};

TEST_F(JavaStoreTest, SecondRegistrationOfAPathUpdatesTheSameRowAndKeepsTheAutoFlag) {
  ASSERT_TRUE(upsert_java_installation(record("17", "/jdk/bin/java", true)));
  const JavaInstallation first = rows().at(0);
  ASSERT_TRUE(upsert_java_installation({"21", "/jdk/bin/java", "Unknown", "x86_64", false}));

  const auto after = rows();
  ASSERT_EQ(after.size(), 1U);
  EXPECT_EQ(after[0].id, first.id);
  EXPECT_EQ(after[0].installed_at, first.installed_at);
  EXPECT_EQ(after[0].version, "21");
  EXPECT_EQ(after[0].vendor, "Unknown");
  EXPECT_EQ(after[0].architecture, "x86_64");
  EXPECT_TRUE(after[0].is_auto_installed);
}

TEST_F(JavaStoreTest, PathsOfAMajorListSelfInstalledRuntimesFirstInRegistrationOrder) {
  ASSERT_TRUE(upsert_java_installation(record("17", "/hand/bin/java", false)));
  ASSERT_TRUE(upsert_java_installation(record("17", "/auto-a/bin/java", true)));
  ASSERT_TRUE(upsert_java_installation(record("17", "/auto-b/bin/java", true)));
  ASSERT_TRUE(upsert_java_installation(record("21", "/other/bin/java", true)));

  auto paths = find_java_paths_for_major("17");
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (std::vector<std::string>{"/auto-a/bin/java", "/auto-b/bin/java", "/hand/bin/java"}));
  EXPECT_TRUE(*is_java_path_registered("/hand/bin/java"));
  EXPECT_FALSE(*is_java_path_registered("/HAND/bin/java"));
  EXPECT_EQ(registered_java_paths()->size(), 4U);
}

TEST_F(JavaStoreTest, ActiveRuntimeMarksOnlyTheMatchingPathOfItsMajor) {
  ASSERT_TRUE(upsert_java_installation(record("17", "/a/bin/java", false)));
  ASSERT_TRUE(upsert_java_installation(record("17", "/b/bin/java", true)));
  ASSERT_TRUE(upsert_java_installation(record("21", "/c/bin/java", true)));
  EXPECT_FALSE(get_active_java(17));

  // A path of another major marks nothing.
  ASSERT_TRUE(set_active_java(17, "/c/bin/java"));
  for (const auto& choice : choices_of(17)) EXPECT_FALSE(choice.is_active);

  ASSERT_TRUE(set_active_java(17, "/b/bin/java"));
  EXPECT_EQ(get_active_java(17), "/b/bin/java");
  auto choices = get_java_for_version(17);
  ASSERT_TRUE(choices);
  ASSERT_EQ(choices->size(), 2U);
  for (const auto& choice : *choices) EXPECT_EQ(choice.is_active, choice.path == "/b/bin/java");
  EXPECT_EQ(base::codec::to_json(choices->back()),
            R"({"path":"/b/bin/java","vendor":"Adoptium","is_auto_installed":true,"is_active":true})");
  EXPECT_TRUE(choices_of(8).empty());

  // A path that doesn't exist and isn't registered is stored all the same.
  ASSERT_TRUE(set_active_java(17, "/nowhere/java"));
  EXPECT_EQ(get_active_java(17), "/nowhere/java");
  for (const auto& choice : choices_of(17)) EXPECT_FALSE(choice.is_active);
}

TEST_F(JavaStoreTest, InstalledMajorsComeInTextOrderWithoutUnreadableVersions) {
  for (const char* version : {"8", "17", "21", "0", "abc"}) {
    ASSERT_TRUE(upsert_java_installation(record(version, std::string("/") + version + "/java", false)));
  }
  ASSERT_TRUE(upsert_java_installation(record("17", "/17b/java", false)));
  EXPECT_EQ(*get_installed_java_major_versions(), (std::vector<std::uint32_t>{17, 21, 8}));
}

TEST_F(JavaStoreTest, ListingOrdersByVersionTextDescendingAndWritesNullVendors) {
  exec_sql(
      "INSERT INTO java_installations (version, path, vendor, architecture, is_auto_installed, installed_at) "
      "VALUES ('17', '/17/java', NULL, NULL, 5, 't1'), ('8', '/8/java', 'Oracle', 'x64', 0, 't2'), "
      "('21', '/21/java', 'Adoptium', 'x64', 1, 't3');");
  const auto all = rows();
  ASSERT_EQ(all.size(), 3U);
  EXPECT_EQ(all[0].version, "8");
  EXPECT_EQ(all[1].version, "21");
  EXPECT_EQ(all[2].version, "17");
  EXPECT_TRUE(all[2].is_auto_installed);
  const std::string json = base::codec::to_json(all[2]);
  EXPECT_NE(json.find(R"("version":"17","path":"/17/java","vendor":null,"architecture":null,)"
                      R"("is_auto_installed":true,"installed_at":"t1"})"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace corvane::game
