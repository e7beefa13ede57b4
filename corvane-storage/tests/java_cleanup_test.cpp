// SPDX-License-Identifier: MIT
#include "corvane/storage/java_cleanup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

// Stands in for the Java runtime feature's table: "1.20.x" needs 21, "1.18"
// needs 17, anything else 8.
std::uint32_t required_major(std::string_view game_version) {
  if (game_version.starts_with("1.20")) return 21;
  if (game_version.starts_with("1.18")) return 17;
  return 8;
}

class JavaCleanupTest : public testing::DataFolderTest {
 protected:
  static void add_runtime(const std::string& version, bool automatic, std::size_t bytes,
                          const std::string& tag = "") {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(
        (*conn)
            ->execute("INSERT INTO java_installations (version, path, is_auto_installed, installed_at) "
                      "VALUES (?1, ?2, ?3, 'now')",
                      version, "/java/" + version + tag + (automatic ? "a" : "m"), automatic ? 1 : 0)
            .has_value());
    if (bytes > 0) write_file(base::java_dir() / ("java-" + version) / "lib" / "rt", std::string(bytes, 'j'));
  }
  static std::int64_t rows(const std::string& version) {
    auto conn = db::get_pooled_conn();
    return (*conn)
        ->query_value<std::int64_t>("SELECT COUNT(*) FROM java_installations WHERE version = ?1", version)
        .value()
        .value_or(-1);
  }
};

TEST_F(JavaCleanupTest, BreakdownOrdersUnusedFirstAndNamesTheUsers) {
  add_runtime("21", true, 500);
  add_runtime("21", true, 0, "second-row");
  add_runtime("17", true, 100);
  add_runtime("8", true, 300);
  add_runtime("0017", true, 40);
  add_runtime("17.0.2", true, 10);      // not a major version: never listed
  add_runtime("11", false, 1000);       // registered by hand: never listed
  add_runtime("99999999999", true, 0);  // beyond 32 bits: major version 0
  add_instance("a", "A", "1.20.1");
  add_instance("b", "B", "1.20.4");
  add_instance("c", "B", "1.20.2");
  write_file(base::libraries_dir() / "l.jar", "lib");

  auto breakdown = get_shared_resources_breakdown(required_major);
  ASSERT_TRUE(breakdown.has_value()) << breakdown.error().display();
  std::vector<std::string> order;
  for (const auto& v : breakdown->java_versions) order.push_back(v.version);
  EXPECT_THAT(order, ::testing::ElementsAre("8", "17", "0017", "99999999999", "21"));
  const auto& used = breakdown->java_versions.back();
  EXPECT_TRUE(used.is_used);
  EXPECT_THAT(used.used_by_instances, ::testing::ElementsAre("A", "B", "B"));
  EXPECT_EQ(used.path, (base::java_dir() / "java-21").string());
  EXPECT_EQ(breakdown->total_unused_size, 440u);
  EXPECT_EQ(breakdown->shared.libraries_count, 1u);

  auto j = nlohmann::ordered_json::parse(base::codec::to_json(*breakdown));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("java_versions", "libraries_count", "libraries_size",
                                           "assets_indexes_count", "assets_size", "versions_count",
                                           "versions_size", "total_unused_size"));
  EXPECT_EQ(j["java_versions"][4].dump(),
            R"({"version":"21","path":")" + used.path +
                R"(","size":500,"is_used":true,"used_by_instances":["A","B","B"]})");
}

TEST_F(JavaCleanupTest, DeletingRefusesUsedAndUnknownRuntimes) {
  add_runtime("21", true, 500);
  add_instance("a", "A", "1.20.1");
  add_instance("b", "B", "1.20.1");
  auto used = cleanup_java_version("21", required_major);
  ASSERT_FALSE(used.has_value());
  EXPECT_EQ(used.error().kind, base::ErrorKind::InvalidConfig);
  EXPECT_EQ(used.error().text, "Java version 21 is used by instances: A, B");
  for (std::string unknown : {"17.0.2", "021", "", "8"}) {
    auto r = cleanup_java_version(unknown, required_major);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, base::ErrorKind::NotFound);
    EXPECT_EQ(r.error().text, "Java version " + unknown + " not found");
  }
  EXPECT_TRUE(fs::exists(base::java_dir() / "java-21"));
  EXPECT_EQ(rows("21"), 1);
}

TEST_F(JavaCleanupTest, DeletingRemovesAutomaticRowsAndTheFolder) {
  add_runtime("17", true, 100);
  add_runtime("17", false, 0);
  add_runtime("8", true, 0);  // rows without a folder
  base::log::Capture capture;
  EXPECT_EQ(cleanup_java_version("17", required_major).value(), 100u);
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-17"));
  EXPECT_EQ(rows("17"), 1);  // the runtime registered by hand stays
  const std::string path = (base::java_dir() / "java-17").string();
  EXPECT_TRUE(capture.contains(base::log::Level::Info, "Deleted Java 17: " + path + " (100 bytes)"));
  EXPECT_EQ(cleanup_java_version("8", required_major).value(), 0u);
  EXPECT_EQ(rows("8"), 0);
}

TEST_F(JavaCleanupTest, CleanupAllDeletesEveryUnusedRuntime) {
  add_runtime("8", true, 30);
  add_runtime("17", true, 70);
  add_runtime("21", true, 500);
  add_instance("a", "A", "1.20.1");
  EXPECT_EQ(cleanup_all_unused_java(required_major).value(), 100u);
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-8"));
  EXPECT_TRUE(fs::exists(base::java_dir() / "java-21"));
  EXPECT_EQ(cleanup_all_unused_java(required_major).value(), 0u);
}

}  // namespace
}  // namespace corvane::storage
