// SPDX-License-Identifier: MIT
// The mod profile, collection and update-candidate rows.
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/mods/collections.hpp"
#include "corvane/mods/mod_profiles.hpp"
#include "corvane/mods/mod_updates.hpp"
#include "corvane/testing/memory_db.hpp"

namespace corvane::mods {
namespace {

namespace codec = base::codec;

class ModRows : public ::testing::Test {
 protected:
  db::Connection conn = corvane::testing::memory_database(
      "CREATE TABLE mod_profiles (id TEXT, name TEXT, description TEXT, instance_id TEXT, enabled_mods "
      "TEXT,"
      " enabled_resources TEXT, created_at TEXT);");
};

TEST_F(ModRows, ModProfileResourcesFallBackToEmptyLists) {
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

TEST_F(ModRows, PairAndNameReaders) {
  auto candidates =
      conn.query_all("SELECT 4, 'Sodium' UNION ALL SELECT 9, 'Lithium'", update_candidate_from_row);
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(*candidates, (std::vector<std::pair<std::int64_t, std::string>>{{4, "Sodium"}, {9, "Lithium"}}));
  auto bad_id = conn.query_all("SELECT '4', 'Sodium'", update_candidate_from_row);
  ASSERT_FALSE(bad_id.has_value());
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
}  // namespace corvane::mods
