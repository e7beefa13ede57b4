// SPDX-License-Identifier: MIT
// Helpers shared by the tests of settings, secrets, logging and error reports.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvane/db/database.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::app::testing {

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("corvane-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The process-wide database of the test program: created once in a temp
// folder that is removed when the program ends. Tests clear what they use.
inline void use_test_database() {
  static TempDir* dir = [] {
    auto* d = new TempDir();
    std::atexit([] { delete dir; });
    return d;
  }();
  static bool ready = [] {
    auto path = (dir->path() / "launcher.db").string();
    return db::init_database(path).has_value() && db::set_database_path(path);
  }();
  if (!ready) std::abort();
}

// Runs one fixed statement batch on a pooled connection of the test database.
inline void exec_sql(const char* sql) {
  auto conn = db::get_pooled_conn();
  if (!conn || !(*conn)->execute_batch(sql)) std::abort();
}

}  // namespace corvane::app::testing
