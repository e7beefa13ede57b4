// SPDX-License-Identifier: MIT
#include "corvane/instances/store.hpp"

#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using testing::conn;
using testing::insert_row;
using testing::reset_instances;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_instances(); }
};

TEST_F(StoreTest, EnumerationTextsFollowTheReadingRules) {
  struct Case {
    const char* column;
    const char* text;
    std::string expected;  // the JSON text of the field
  };
  const Case cases[] = {
      {"status", "Running", "running"},       {"status", "crashed", "error"},
      {"status", "restarting", "error"},      {"status", "ERROR", "error"},
      {"loader", "NeoForge", "neoforge"},     {"loader", "", "vanilla"},
      {"loader", "liteloader", "vanilla"},    {"instance_type", "Server", "client"},
      {"instance_type", " server", "client"}, {"instance_type", "server", "server"},
      {"game_type", "HYTALE", "hytale"},      {"game_type", "terraria", "minecraft"},
  };
  for (const auto& c : cases) {
    reset_instances();
    insert_row("a", "/x/a");
    ASSERT_TRUE(
        conn()->execute(std::string("UPDATE instances SET ") + c.column + " = ?1", std::string(c.text)));
    auto got = read_instance_by_id("a");
    ASSERT_TRUE(got.has_value()) << c.column << " " << c.text;
    EXPECT_EQ(base::codec::to_value(*got)[c.column], c.expected) << c.column << " " << c.text;
  }
}

TEST_F(StoreTest, NullDefaultsAndTheJsonFormKeepEveryKey) {
  insert_row("a", "/x/a", "client", "total_playtime = NULL, isolated_settings = NULL, backup_enabled = NULL");
  auto got = read_instance_by_id("a");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->total_playtime, 0);
  EXPECT_FALSE(got->isolated_settings);
  EXPECT_FALSE(got->backup_enabled.has_value());

  const std::string json = base::codec::to_json(*got);
  EXPECT_EQ(json.find("\"id\":\"a\",\"name\":\"a\",\"game_type\":\"minecraft\""), 1u) << json;
  for (const char* key : {"java_path", "launch_hooks", "rcon_port", "rcon_password", "last_played",
                          "installation_step", "installation_error", "backup_enabled"}) {
    EXPECT_NE(json.find(std::string("\"") + key + "\":null"), std::string::npos) << key;
  }
  EXPECT_EQ(base::codec::to_value(*got).size(), 32u);
  EXPECT_EQ(base::codec::from_json<Instance>(json).value(), *got);
}

TEST_F(StoreTest, BackupSwitchKeepsThreeStates) {
  insert_row("a", "/x/a", "client", "backup_enabled = 0");
  insert_row("bb", "/x/b", "client", "backup_enabled = 2");
  EXPECT_EQ(read_instance_by_id("a")->backup_enabled, std::optional<bool>(false));
  EXPECT_EQ(read_instance_by_id("bb")->backup_enabled, std::optional<bool>(true));
}

TEST_F(StoreTest, UnreadableRowsFailByIdAsNotFoundAndTheListAsDatabase) {
  for (const char* bad : {"memory_max = 3000000000", "rcon_enabled = NULL", "memory_min = 1.5"}) {
    reset_instances();
    insert_row("good", "/x/good");
    insert_row("a", "/x/a", "client", bad);
    auto one = read_instance_by_id("a");
    ASSERT_FALSE(one.has_value()) << bad;
    EXPECT_EQ(one.error().code(), "INSTANCE_NOT_FOUND") << bad;
    auto all = fetch_all_instances();
    ASSERT_FALSE(all.has_value()) << bad;
    EXPECT_EQ(all.error().code(), "DATABASE_ERROR") << bad;
  }
}

TEST_F(StoreTest, MissingIdIsNotFoundAndTheListIsNewestFirst) {
  auto none = read_instance_by_id("nope");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().code(), "INSTANCE_NOT_FOUND");
  EXPECT_EQ(none.error().text, "nope");

  EXPECT_TRUE(fetch_all_instances()->empty());
  insert_row("a", "/x/a");      // created 2024-01-01
  insert_row("abc", "/x/abc");  // created 2024-01-03
  insert_row("ab", "/x/ab");    // created 2024-01-02
  auto all = fetch_all_instances();
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].id, "abc");
  EXPECT_EQ((*all)[1].id, "ab");
  EXPECT_EQ((*all)[2].id, "a");
}

}  // namespace
}  // namespace corvane::instances
