// SPDX-License-Identifier: MIT
#include "corvane/db/routines.hpp"

#include <gtest/gtest.h>

#include "corvane/db/database.hpp"
#include "corvane/testing/files.hpp"
#include "db_fixture.hpp"

namespace corvane::db {
namespace {

using corvane::testing::TempDir;

TEST(RecentLineFilter, RemembersTwentyLinesByTheirStart) {
  RecentLineFilter filter;
  EXPECT_FALSE(filter.is_recent_repeat("boom"));
  EXPECT_TRUE(filter.is_recent_repeat("boom"));
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(filter.is_recent_repeat("line " + std::to_string(i)));
  EXPECT_TRUE(filter.is_recent_repeat("boom"));  // 19 new lines later: still remembered
  EXPECT_FALSE(filter.is_recent_repeat("line 19"));
  EXPECT_FALSE(filter.is_recent_repeat("boom"));  // 20 new lines later: new again

  RecentLineFilter long_lines;
  std::string head(50, 'a');
  EXPECT_FALSE(long_lines.is_recent_repeat(head + std::string(30, 'x')));
  EXPECT_TRUE(long_lines.is_recent_repeat(head + std::string(30, 'y')));
  std::string short_line(49, 'b');
  EXPECT_FALSE(long_lines.is_recent_repeat(short_line));
  EXPECT_FALSE(long_lines.is_recent_repeat(short_line + "c"));
  // A character straddling byte 50 is cut off whole: these share their key.
  std::string cyr = std::string(49, 'c') + "\xD0\xB6";
  EXPECT_FALSE(long_lines.is_recent_repeat(cyr + "1"));
  EXPECT_TRUE(long_lines.is_recent_repeat(cyr + "2"));
}

TEST(Rcon, PacketFraming) {
  auto bytes = encode_rcon_packet({7, 3, "pass"});
  ASSERT_EQ(bytes.size(), 18u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<std::uint8_t>{14, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "pass");
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(bytes[17], 0);
}

TEST(ModDownloadSource, PrefersTheGivenName) {
  TempDir dir;
  ASSERT_TRUE(init_database((dir / "launcher.db").string()));
  ConnectionPool pool((dir / "launcher.db").string());
  auto conn = pool.get();
  ASSERT_TRUE(conn.has_value());
  testing::insert_instance(**conn, "a");
  ASSERT_TRUE((*conn)->execute_batch(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, download_url, "
      "file_hash, "
      "file_name, installed_at, updated_at) VALUES "
      "('a', 'x', 'X', '1', '1', 'modrinth', 'https://alt', 'h-alt', 'x.jar.disabled', 'i', 'u'),"
      "('a', 'y', 'Y', '1', '1', 'modrinth', 'https://main', 'h-main', 'x.jar', 'i', 'u');"));
  auto found = find_mod_download_source(**conn, "a", "x.jar", "x.jar.disabled");
  EXPECT_EQ(found, std::make_pair(std::string("https://main"), std::string("h-main")));
  found = find_mod_download_source(**conn, "a", "nope.jar", "x.jar.disabled");
  EXPECT_EQ(found, std::make_pair(std::string("https://alt"), std::string("h-alt")));
  EXPECT_EQ(find_mod_download_source(**conn, "a", "nope.jar", "none.jar"), std::nullopt);

  // Local files have no address and older rows no hash: the row still reads,
  // while the pair needs both.
  ASSERT_TRUE((*conn)->execute_batch(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, download_url, "
      "file_hash, file_name, installed_at, updated_at) VALUES "
      "('a', 'l', 'L', '1', '1', 'local', NULL, NULL, 'l.jar', 'i', 'u'),"
      "('a', 'o', 'O', '1', '1', 'modrinth', 'https://old', NULL, 'o.jar', 'i', 'u');"));
  auto old = find_mod_download_row(**conn, "a", "o.jar", "o.jar.disabled");
  ASSERT_TRUE(old.has_value() && old->has_value());
  EXPECT_EQ((*old)->download_url, "https://old");
  EXPECT_EQ((*old)->file_hash, std::nullopt);
  EXPECT_EQ(find_mod_download_source(**conn, "a", "o.jar", "o.jar.disabled"), std::nullopt);
  auto local = find_mod_download_row(**conn, "a", "l.jar.disabled", "l.jar");
  ASSERT_TRUE(local.has_value() && local->has_value());
  EXPECT_EQ((*local)->download_url, std::nullopt);
  auto none = find_mod_download_row(**conn, "a", "nope.jar", "none.jar");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace corvane::db
