// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/db/rows/collections.hpp"
#include "corvane/db/rows/game_data.hpp"
#include "corvane/db/rows/inbox.hpp"
#include "corvane/db/rows/mod_profiles.hpp"
#include "corvane/db/rows/mod_updates.hpp"

namespace corvane::db {
namespace {

namespace codec = base::codec;

class FeatureRows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(":memory:", 0x8046);
    ASSERT_TRUE(opened.has_value());
    conn = std::move(*opened);
    ASSERT_TRUE(conn.execute_batch(
        "CREATE TABLE tags (id TEXT, tag_type TEXT, tag_values TEXT);"
        "CREATE TABLE items (id TEXT, name TEXT, mod_id TEXT, tags TEXT, texture_path TEXT, stack_size "
        "INTEGER,"
        " rarity TEXT, description TEXT);"
        "CREATE TABLE blocks (id TEXT, name TEXT, mod_id TEXT, tags TEXT, texture_path TEXT, hardness REAL,"
        " blast_resistance REAL, requires_tool INTEGER);"
        "CREATE TABLE mods (mod_id TEXT, name TEXT, version TEXT, loader TEXT, item_count INTEGER,"
        " block_count INTEGER);"
        "CREATE TABLE mod_profiles (id TEXT, name TEXT, description TEXT, instance_id TEXT, enabled_mods "
        "TEXT,"
        " enabled_resources TEXT, created_at TEXT);"));
  }

  Connection conn;
};

TEST_F(FeatureRows, JsonListColumnsReadDamagedTextAsEmptyAndKeepTheRow) {
  struct Case {
    const char* stored;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {R"(  ["a:b", "c:d"] )", {"a:b", "c:d"}},
      {R"({"a": 1})", {}},
      {"5", {}},
      {R"(["a:b")", {}},
      {R"(["a:b"] x)", {}},
      {"[1, 2]", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(conn.execute("DELETE FROM tags").has_value());
    ASSERT_TRUE(conn.execute("INSERT INTO tags VALUES ('t', 'block', ?1)", c.stored).has_value());
    auto tags = conn.query_all("SELECT id, tag_type, tag_values FROM tags", tag_from_row);
    ASSERT_TRUE(tags.has_value()) << c.stored;
    ASSERT_EQ(tags->size(), 1u);
    EXPECT_EQ(tags->front().values, c.values) << c.stored;
  }
}

TEST_F(FeatureRows, OnlyTheExactTextBlockIsABlockTag) {
  ASSERT_TRUE(
      conn.execute_batch("INSERT INTO tags VALUES ('a', 'block', '[]'), ('b', 'Block', '[]'),"
                         " ('c', 'blocks', '[]'), ('d', 'item', '[\"x\"]');"));
  auto tags = conn.query_all("SELECT id, tag_type, tag_values FROM tags ORDER BY id", tag_from_row);
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(codec::to_json(*tags),
            R"([{"id":"a","tag_type":"block","values":[]},{"id":"b","tag_type":"item","values":[]},)"
            R"({"id":"c","tag_type":"item","values":[]},{"id":"d","tag_type":"item","values":["x"]}])");
}

TEST_F(FeatureRows, BlockOptionalColumnsAndTheirJson) {
  ASSERT_TRUE(
      conn.execute_batch("INSERT INTO blocks VALUES ('a', 'A', 'm', '[\"t\"]', NULL, NULL, NULL, NULL);"
                         "INSERT INTO blocks VALUES ('b', 'B', 'm', '[]', 'tex.png', 2, 0.1, 0);"
                         "INSERT INTO blocks VALUES ('c', 'C', 'm', 'oops', NULL, 1.5, NULL, 7);"));
  auto blocks = conn.query_all(
      "SELECT id, name, mod_id, tags, texture_path, hardness, blast_resistance, requires_tool FROM blocks "
      "ORDER BY id",
      block_from_row);
  ASSERT_TRUE(blocks.has_value());
  ASSERT_EQ(blocks->size(), 3u);
  EXPECT_EQ((*blocks)[1].hardness, 2.0f);
  EXPECT_EQ(codec::to_json(*blocks),
            R"([{"id":"a","name":"A","mod_id":"m","tags":["t"],"texture_path":null,"hardness":null,)"
            R"("blast_resistance":null,"requires_tool":null},)"
            R"({"id":"b","name":"B","mod_id":"m","tags":[],"texture_path":"tex.png","hardness":2.0,)"
            R"("blast_resistance":0.1,"requires_tool":false},)"
            R"({"id":"c","name":"C","mod_id":"m","tags":[],"texture_path":null,"hardness":1.5,)"
            R"("blast_resistance":null,"requires_tool":true}])");
}

TEST_F(FeatureRows, ABadItemRowFailsTheWholeList) {
  struct Case {
    const char* stack_size;
    const char* rarity;
    const char* error;
  };
  const Case cases[] = {
      {"64", "NULL", "Invalid column type Null at index: 6, name: rarity"},
      {"NULL", "'common'", "Invalid column type Null at index: 5, name: stack_size"},
      {"-1", "'common'", "Integer -1 out of range at index: 5, name: stack_size"},
      {"4294967296", "'common'", "Integer 4294967296 out of range at index: 5, name: stack_size"},
  };
  const std::string select =
      "SELECT id, name, mod_id, tags, texture_path, stack_size, rarity, description FROM items ORDER BY id";
  for (const auto& c : cases) {
    ASSERT_TRUE(
        conn.execute_batch("DELETE FROM items;"
                           "INSERT INTO items VALUES ('a', 'A', 'm', '[]', NULL, 64, 'common', NULL);"));
    ASSERT_TRUE(conn.execute_batch(std::string("INSERT INTO items VALUES ('b', 'B', 'm', '[]', NULL, ") +
                                   c.stack_size + ", " + c.rarity + ", NULL);"));
    auto items = conn.query_all(select, item_from_row);
    ASSERT_FALSE(items.has_value()) << c.error;
    EXPECT_EQ(items.error().text, c.error);
  }
  ASSERT_TRUE(conn.execute("DELETE FROM items").has_value());
  auto empty = conn.query_all(select, item_from_row);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(codec::to_json(*empty), "[]");
}

TEST_F(FeatureRows, ItemAndModJson) {
  ASSERT_TRUE(
      conn.execute_batch("INSERT INTO items VALUES ('mc:stone', 'Stone', 'minecraft', '[\"mc:rock\"]',"
                         " 't.png', 64, 'common', 'A \"rock\"');"
                         "INSERT INTO mods VALUES ('create', 'Create', '0.5', 'forge', 120, 40);"));
  auto items = conn.query_all(
      "SELECT id, name, mod_id, tags, texture_path, stack_size, rarity, description FROM items",
      item_from_row);
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(
      codec::to_json(*items),
      R"([{"id":"mc:stone","name":"Stone","mod_id":"minecraft","tags":["mc:rock"],"texture_path":"t.png",)"
      R"("stack_size":64,"rarity":"common","description":"A \"rock\""}])");
  auto mods =
      conn.query_all("SELECT mod_id, name, version, loader, item_count, block_count FROM mods ORDER BY name",
                     game_data_mod_from_row);
  ASSERT_TRUE(mods.has_value());
  EXPECT_EQ(
      codec::to_json(*mods),
      R"([{"mod_id":"create","name":"Create","version":"0.5","loader":"forge","description":null,)"
      R"("authors":null,"homepage":null,"license":null,"icon_path":null,"item_count":120,"block_count":40}])");
}

TEST_F(FeatureRows, ModProfileResourcesFallBackToEmptyLists) {
  ASSERT_TRUE(conn.execute_batch(
      "INSERT INTO mod_profiles VALUES ('p1', 'One', NULL, 'i', '[3, 5]', NULL, '2024-01-01 00:00:00');"
      "INSERT INTO mod_profiles VALUES ('p2', 'Two', 'd', 'i', '[]', '{\"resourcepack\": [1', '2024-01-02 "
      "00:00:00');"
      "INSERT INTO mod_profiles VALUES ('p3', 'Three', NULL, 'i', 'bad', '{\"shader\": [9]}', '2024-01-03 "
      "00:00:00');"));
  auto profiles = conn.query_all(
      "SELECT id, name, description, instance_id, enabled_mods, enabled_resources, created_at FROM "
      "mod_profiles"
      " WHERE instance_id = ?1 ORDER BY created_at ASC",
      mod_profile_from_row, "i");
  ASSERT_TRUE(profiles.has_value());
  EXPECT_EQ(codec::to_json(*profiles),
            R"([{"id":"p1","name":"One","description":null,"instance_id":"i","enabled_mod_ids":[3,5],)"
            R"("enabled_resources":{"resourcepack":[],"shader":[]},"created_at":"2024-01-01 00:00:00"},)"
            R"({"id":"p2","name":"Two","description":"d","instance_id":"i","enabled_mod_ids":[],)"
            R"("enabled_resources":{"resourcepack":[],"shader":[]},"created_at":"2024-01-02 00:00:00"},)"
            R"({"id":"p3","name":"Three","description":null,"instance_id":"i","enabled_mod_ids":[],)"
            R"("enabled_resources":{"resourcepack":[],"shader":[9]},"created_at":"2024-01-03 00:00:00"}])");

  // The list column is read first: a NULL there names column 4 even when column 0 is bad too.
  ASSERT_TRUE(conn.execute_batch("INSERT INTO mod_profiles VALUES (NULL, 'x', NULL, 'i', NULL, NULL, 'z');"));
  auto failed = conn.query_all(
      "SELECT id, name, description, instance_id, enabled_mods, enabled_resources, created_at FROM "
      "mod_profiles",
      mod_profile_from_row);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "Invalid column type Null at index: 4, name: enabled_mods");
}

TEST_F(FeatureRows, PairAndNameReaders) {
  auto candidates =
      conn.query_all("SELECT 4, 'Sodium' UNION ALL SELECT 9, 'Lithium'", update_candidate_from_row);
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(*candidates, (std::vector<std::pair<std::int64_t, std::string>>{{4, "Sodium"}, {9, "Lithium"}}));
  auto bad_id = conn.query_all("SELECT '4', 'Sodium'", update_candidate_from_row);
  ASSERT_FALSE(bad_id.has_value());
  auto ids = conn.query_all("SELECT 'n1' UNION ALL SELECT 'n2'", inbox_id_from_row);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_FALSE(conn.query_all("SELECT 'n1' UNION ALL SELECT 2", inbox_id_from_row).has_value());
  auto names = conn.query_all("SELECT 'Tech' UNION ALL SELECT 'Magic'", collection_name_from_row);
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"Tech", "Magic"}));
}

TEST(CollectionItemForm, NewItemAndItsJsonForms) {
  auto item = new_collection_item("modrinth", "AANobbMI", "sodium", "Sodium", std::nullopt);
  const std::string text =
      R"({"source":"modrinth","projectId":"AANobbMI","slug":"sodium","name":"Sodium","iconUrl":null,"note":null,)"
      R"("optional":false,"addedAt":null})";
  EXPECT_EQ(codec::to_json(item), text);
  auto back = codec::from_json<CollectionItem>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(codec::to_json(*back), text);

  auto short_array = codec::from_json<CollectionItem>(R"(["curseforge", "238222", "jei", "JEI", "i.png"])");
  ASSERT_TRUE(short_array.has_value());
  EXPECT_EQ(short_array->icon_url, "i.png");
  EXPECT_FALSE(short_array->optional);

  auto too_short = codec::from_json<CollectionItem>(R"(["curseforge", "238222", "jei"])");
  ASSERT_FALSE(too_short.has_value());
  EXPECT_EQ(too_short.error(),
            "invalid length 3, expected struct CollectionItem with 8 elements at line 1 column 31");
  auto null_flag = codec::from_json<CollectionItem>(
      R"({"source":"modrinth","projectId":"p","slug":"s","name":"n","optional":null})");
  ASSERT_FALSE(null_flag.has_value());
  EXPECT_EQ(null_flag.error(), "invalid type: null, expected a boolean at line 1 column 74");
}

}  // namespace
}  // namespace corvane::db
