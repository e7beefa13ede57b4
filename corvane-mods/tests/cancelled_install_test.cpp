// SPDX-License-Identifier: MIT
#include "corvane/mods/cancelled_install.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "mods_fixture.hpp"

namespace corvane::mods::testing {
namespace {

class CancelledInstallTest : public ModsDbTest {
 protected:
  static std::int64_t count(const char* sql) {
    auto conn = db::get_pooled_conn();
    return (*conn)->query_value<std::int64_t>(sql).value().value_or(-1);
  }
  void add_instance_with_mods(const std::string& id) {
    add_instance(id);
    const auto mod = add_mod(id, id + "-mod");
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(
        (*conn)->execute("INSERT INTO mod_dependencies (mod_id, dependency_slug, dependency_type) "
                         "VALUES (?1, 'lib', 'required')",
                         mod));
  }
};

TEST_F(CancelledInstallTest, RemovesTheInstanceRowsOnly) {
  add_instance_with_mods("gone");
  add_instance_with_mods("kept");
  cleanup_cancelled_install("gone");
  EXPECT_EQ(count("SELECT COUNT(*) FROM instances"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods WHERE instance_id = 'kept'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mod_dependencies"), 1);
}

TEST_F(CancelledInstallTest, FailedDeletionRollsEverythingBack) {
  add_instance_with_mods("stuck");
  exec_sql(
      "CREATE TRIGGER keep_stuck BEFORE DELETE ON instances WHEN old.id = 'stuck' "
      "BEGIN SELECT RAISE(ABORT, 'instance is held'); END;");
  base::log::Capture capture;
  cleanup_cancelled_install("stuck");
  exec_sql("DROP TRIGGER keep_stuck;");
  EXPECT_EQ(count("SELECT COUNT(*) FROM instances"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mod_dependencies"), 1);
  EXPECT_TRUE(capture.contains(base::log::Level::Error,
                               "Failed to cleanup cancelled instance stuck from DB: instance is held"));
}

}  // namespace
}  // namespace corvane::mods::testing
