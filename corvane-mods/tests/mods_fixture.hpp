// SPDX-License-Identifier: MIT
// Tests of the mods component: the test program's data folder and database
// with the mod tables emptied per test, and real jars.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/testing/data_folder.hpp"
#include "corvane/testing/files.hpp"
#include "corvane/testing/jar.hpp"

namespace corvane::mods::testing {

namespace fs = std::filesystem;

using corvane::testing::exec_sql;
using corvane::testing::JarEntries;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::write_jar;

class ModsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM mod_dependencies; DELETE FROM mods; DELETE FROM instances;");
    std::error_code ec;
    fs::remove_all(base::instances_dir(), ec);
    fs::create_directories(base::instances_dir());
  }

  static void add_instance(const std::string& id) {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn.has_value());
    auto ok = (*conn)->execute(
        "INSERT INTO instances (id, name, version, loader, instance_type, dir, created_at, updated_at) "
        "VALUES (?1, ?1, '1.20.1', 'fabric', 'client', ?2, 'c', 'u')",
        id, (base::instances_dir() / id).string());
    ASSERT_TRUE(ok.has_value()) << ok.error().display();
  }

  // Adds a mods row and answers its id.
  static std::int64_t add_mod(const std::string& instance, const std::string& name, bool enabled = true,
                              const std::string& source = "modrinth") {
    auto conn = db::get_pooled_conn();
    EXPECT_TRUE(conn.has_value());
    auto ok = (*conn)->execute(
        "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, file_name, enabled, "
        "installed_at, updated_at) VALUES (?1, ?2, ?2, '1.0', '1.20.1', ?3, ?4, ?5, 'i', 'u')",
        instance, name, source, name + ".jar", enabled);
    EXPECT_TRUE(ok.has_value()) << ok.error().display();
    return (*conn)->last_insert_rowid();
  }
};

}  // namespace corvane::mods::testing
