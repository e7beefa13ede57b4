// SPDX-License-Identifier: MIT
// Shared pieces of the Java runtime tests: temporary folders, one data folder
// and database per test program, and fake java executables.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corvane/base/paths.hpp"
#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::game::testing {

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-java-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An executable shell script standing in for a java program.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// A java that prints the usual banner on standard error.
inline void write_fake_java(const std::filesystem::path& path, const std::string& version,
                            const std::string& first_word = "openjdk") {
  write_script(path, "echo '" + first_word + " version \"" + version +
                         "\" 2024-01-16' >&2\n"
                         "echo 'OpenJDK Runtime Environment (build " +
                         version + ")' >&2");
}

// The data folder and launcher.db of the test program, made once and removed
// when the program ends. Tests clear the tables they use.
inline const std::filesystem::path& use_test_data_dir() {
  static TempDir* dir = [] {
    auto* d = new TempDir();
    std::atexit([] { delete dir; });
    return d;
  }();
  static bool ready = [] {
    auto path = (dir->path() / "launcher.db").string();
    return base::init_base_dir(dir->path()).has_value() && db::init_database(path).has_value() &&
           db::set_database_path(path);
  }();
  if (!ready) std::abort();
  return dir->path();
}

inline void exec_sql(const char* sql) {
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn && (*conn)->execute_batch(sql));
}

}  // namespace corvane::game::testing
