// SPDX-License-Identifier: MIT
// The column readers corvane-db keeps: JSON list columns and the inbox ids.
#include <gtest/gtest.h>

#include "corvane/db/rows/inbox.hpp"
#include "corvane/db/rows/json_list.hpp"
#include "corvane/testing/memory_db.hpp"

namespace corvane::db {
namespace {

class FeatureRows : public ::testing::Test {
 protected:
  Connection conn = corvane::testing::memory_database("");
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

TEST_F(FeatureRows, InboxIdReader) {
  auto ids = conn.query_all("SELECT 'n1' UNION ALL SELECT 'n2'", inbox_id_from_row);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_FALSE(conn.query_all("SELECT 'n1' UNION ALL SELECT 2", inbox_id_from_row).has_value());
}

}  // namespace
}  // namespace corvane::db
