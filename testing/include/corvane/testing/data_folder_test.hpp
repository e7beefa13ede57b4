// SPDX-License-Identifier: MIT
// Tests of the data folder's features: every test starts from an emptied
// folder tree and empty tables of the test program's data folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::testing {

// Standard output of a shell command.
inline std::string run_tool(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    process_data_root();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base::base_dir())) {
      if (!entry.path().filename().string().starts_with("launcher.db")) fs::remove_all(entry.path(), ec);
    }
    for (const auto& dir :
         {base::instances_dir(), base::libraries_dir(), base::assets_dir(), base::versions_dir(),
          base::java_dir(), base::shared_resourcepacks_dir(), base::shared_shaderpacks_dir(),
          base::backgrounds_dir(), base::cache_dir(), base::logs_dir()}) {
      fs::create_directories(dir);
    }
    exec_sql(
        "DELETE FROM mods; DELETE FROM instance_modpack_provenance; DELETE FROM instances; "
        "DELETE FROM java_installations;");
  }

  static void add_instance(const std::string& id, const std::string& name,
                           const std::string& version = "1.20.1", const std::string& dir = "") {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn.has_value());
    auto ok = (*conn)->execute(
        "INSERT INTO instances (id, name, version, loader, instance_type, dir, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'fabric', 'client', ?4, 'c', 'u')",
        id, name, version, dir.empty() ? (base::instances_dir() / id).string() : dir);
    ASSERT_TRUE(ok.has_value()) << ok.error().display();
  }
};

}  // namespace corvane::testing
