// SPDX-License-Identifier: MIT
// One data folder and database for the whole test process (the base folder
// and the database path are set once per process); every test starts from an
// emptied folder tree and empty tables.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::app::testing {

namespace fs = std::filesystem;

class ProcessDataFolder {
 public:
  static ProcessDataFolder& get() {
    static ProcessDataFolder folder;
    return folder;
  }
  ~ProcessDataFolder() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

 private:
  ProcessDataFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvane-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Another suite of this process may have set the folder first; then that one serves.
    (void)base::init_base_dir(root_ / "data");
    const std::string db = base::database_path().string();
    if (db::set_database_path(db)) {
      auto ok = db::init_database(db);
      if (!ok) throw std::runtime_error(ok.error().display());
    }
  }
  fs::path root_;
};

inline void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Standard output of a shell command.
inline std::string run_tool(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessDataFolder::get();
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
    sql("DELETE FROM mods; DELETE FROM instance_modpack_provenance; DELETE FROM instances; "
        "DELETE FROM java_installations;");
  }

  static void sql(const std::string& batch) {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn.has_value());
    auto ok = (*conn)->execute_batch(batch);
    ASSERT_TRUE(ok.has_value()) << ok.error().display();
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

}  // namespace corvane::app::testing
