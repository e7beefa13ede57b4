// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "corvane/db/sqlite.hpp"

namespace corvane::db {
namespace {

// Reads "SELECT <expr> AS v" as T; nothing when the conversion fails.
template <class T>
std::optional<T> read_as(Connection& conn, const std::string& expr) {
  auto v = conn.query_optional("SELECT " + expr + " AS v", [](const Row& row) { return row.get<T>(0); });
  if (!v) {
    EXPECT_EQ(v.error().code(), "DATABASE_ERROR");
    return std::nullopt;
  }
  return **v;
}

TEST(RowConversions, StrictByStorageClassAndRange) {
  auto conn = Connection::open(":memory:", 0x8046);
  ASSERT_TRUE(conn.has_value());
  Connection& c = *conn;
  EXPECT_EQ(read_as<std::string>(c, "'ok'"), "ok");
  EXPECT_EQ(read_as<std::string>(c, "NULL"), std::nullopt);
  EXPECT_EQ(read_as<std::string>(c, "5"), std::nullopt);
  auto null_text = read_as<std::optional<std::string>>(c, "NULL");
  ASSERT_TRUE(null_text.has_value());
  EXPECT_EQ(*null_text, std::nullopt);
  EXPECT_EQ(read_as<std::int32_t>(c, "2147483647"), 2147483647);
  EXPECT_EQ(read_as<std::int32_t>(c, "2147483648"), std::nullopt);
  EXPECT_EQ(read_as<std::uint32_t>(c, "4294967295"), 4294967295u);
  EXPECT_EQ(read_as<std::uint32_t>(c, "-1"), std::nullopt);
  EXPECT_EQ(read_as<std::uint32_t>(c, "4294967296"), std::nullopt);
  EXPECT_EQ(read_as<bool>(c, "7"), true);
  EXPECT_EQ(read_as<bool>(c, "0"), false);
  EXPECT_EQ(read_as<bool>(c, "'1'"), std::nullopt);
  EXPECT_EQ(read_as<float>(c, "2"), 2.0f);
  EXPECT_EQ(read_as<double>(c, "0.5"), 0.5);
  EXPECT_EQ(read_as<double>(c, "'0.5'"), std::nullopt);
  EXPECT_EQ(read_as<std::vector<std::uint8_t>>(c, "x'0102'"), (std::vector<std::uint8_t>{1, 2}));

  auto failed =
      c.query_optional("SELECT NULL AS stack_size", [](const Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "Invalid column type Null at index: 0, name: stack_size");
  auto out_of_range = c.query_optional("SELECT 1", [](const Row& row) { return row.get<std::int64_t>(3); });
  ASSERT_FALSE(out_of_range.has_value());
}

TEST(RowConversions, ListFailsWholeOnTheFirstBadRow) {
  auto conn = Connection::open(":memory:", 0x8046);
  ASSERT_TRUE(conn.has_value());
  ASSERT_TRUE(conn->execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES (1), (2), (NULL), (4);"));
  auto all = conn->query_all("SELECT v FROM t ORDER BY rowid",
                             [](const Row& row) { return row.get<std::int64_t>(0); });
  EXPECT_FALSE(all.has_value());
  auto good = conn->query_all("SELECT v FROM t WHERE v IS NOT NULL ORDER BY rowid",
                              [](const Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(*good, (std::vector<std::int64_t>{1, 2, 4}));
  auto none =
      conn->query_all("SELECT v FROM t WHERE 0", [](const Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace corvane::db
