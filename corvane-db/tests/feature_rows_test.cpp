// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/db/rows/collections.hpp"
#include "corvane/db/rows/inbox.hpp"
#include "corvane/db/rows/json_list.hpp"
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
  const auto second_column = [](const Row& row) { return read_json_text_list(row, 1); };
  for (const auto& c : cases) {
    auto lists = conn.query_all("SELECT 't', ?1", second_column, c.stored);
    ASSERT_TRUE(lists.has_value()) << c.stored;
    ASSERT_EQ(lists->size(), 1u);
    EXPECT_EQ(lists->front(), c.values) << c.stored;
  }
  EXPECT_FALSE(conn.query_all("SELECT 't', NULL", second_column).has_value());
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
