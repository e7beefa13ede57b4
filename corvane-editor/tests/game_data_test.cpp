// SPDX-License-Identifier: MIT
// The game-data cache's tag, item, block and mod rows, and the data digest.
#include "corvane/editor/game_data.hpp"

#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/editor/data_digest.hpp"
#include "corvane/testing/memory_db.hpp"

namespace corvane::editor {
namespace {

namespace codec = base::codec;

class GameDataRows : public ::testing::Test {
 protected:
  db::Connection conn = corvane::testing::memory_database(
      "CREATE TABLE tags (id TEXT, tag_type TEXT, tag_values TEXT);"
      "CREATE TABLE items (id TEXT, name TEXT, mod_id TEXT, tags TEXT, texture_path TEXT, stack_size "
      "INTEGER,"
      " rarity TEXT, description TEXT);"
      "CREATE TABLE blocks (id TEXT, name TEXT, mod_id TEXT, tags TEXT, texture_path TEXT, hardness REAL,"
      " blast_resistance REAL, requires_tool INTEGER);"
      "CREATE TABLE mods (mod_id TEXT, name TEXT, version TEXT, loader TEXT, item_count INTEGER,"
      " block_count INTEGER);");
};

TEST_F(GameDataRows, OnlyTheExactTextBlockIsABlockTag) {
  ASSERT_TRUE(
      conn.execute_batch("INSERT INTO tags VALUES ('a', 'block', '[]'), ('b', 'Block', '[]'),"
                         " ('c', 'blocks', '[]'), ('d', 'item', '[\"x\"]');"));
  auto tags = conn.query_all("SELECT id, tag_type, tag_values FROM tags ORDER BY id", tag_from_row);
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(codec::to_json(*tags),
            R"([{"id":"a","tag_type":"block","values":[]},{"id":"b","tag_type":"item","values":[]},)"
            R"({"id":"c","tag_type":"item","values":[]},{"id":"d","tag_type":"item","values":["x"]}])");
}

TEST_F(GameDataRows, BlockOptionalColumnsAndTheirJson) {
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

TEST_F(GameDataRows, ABadItemRowFailsTheWholeList) {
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

TEST_F(GameDataRows, ItemAndModJson) {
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

TEST(DataDigest, Sha256OfBytes) {
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(sha256_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace corvane::editor
