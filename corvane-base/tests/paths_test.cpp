// SPDX-License-Identifier: MIT
#include "corvane/base/paths.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "corvane/testing/files.hpp"

namespace corvane::base {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;
using corvane::testing::write_file;

// The base folder is set once per process. Whichever test needs it first sets
// it to a temporary folder (removed at exit); the result of that first call is
// kept so the test of the set-once rule can look at it in any test order.
struct SharedBase {
  TempDir dir;
  Status first_call;
  SharedBase() : first_call(init_base_dir(dir.path())) {}
};

const SharedBase& shared_base() {
  static SharedBase base;
  return base;
}

TEST(BaseDirDeathTest, UseBeforeInitialisationIsFatal) {
  // A fresh process (not a fork of this one) has no base folder yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)base_dir(), "BASE_DIR not initialized");
}

TEST(InitBaseDir, CreatesTheLayoutOnceAndRefusesASecondCall) {
  const auto& base = shared_base();
  ASSERT_TRUE(base.first_call.has_value()) << base.first_call.error().display();
  EXPECT_EQ(base_dir(), base.dir.path());
  for (const char* sub : {"instances", "shared/libraries", "shared/assets", "shared/versions", "shared/java",
                          "shared/resourcepacks", "shared/shaderpacks", "backgrounds", "cache", "logs"}) {
    EXPECT_TRUE(fs::is_directory(base.dir / sub)) << sub;
  }

  TempDir other;
  auto second = init_base_dir(other / "elsewhere");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, ErrorKind::Io);
  EXPECT_EQ(second.error().io.kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(second.error().display(), "IO error: BASE_DIR already set");
  EXPECT_EQ(base_dir(), base.dir.path());
  EXPECT_FALSE(fs::exists(other / "elsewhere"));
}

TEST(PathHelpers, BuildTheLayoutBelowTheBaseFolder) {
  const fs::path base = shared_base().dir.path();
  struct Case {
    fs::path actual;
    const char* relative;
  };
  const std::vector<Case> cases{
      {shared_dir(), "shared"},
      {instances_dir(), "instances"},
      {*instance_dir("abc"), "instances/abc"},
      {*instance_mods_dir("abc"), "instances/abc/mods"},
      {*instance_logs_dir("abc"), "instances/abc/logs"},
      {*instance_resourcepacks_dir("abc"), "instances/abc/resourcepacks"},
      {*instance_shaderpacks_dir("abc"), "instances/abc/shaderpacks"},
      {versions_dir(), "shared/versions"},
      {*version_dir("1.20.1"), "shared/versions/1.20.1"},
      {*version_jar_path("1.20.1"), "shared/versions/1.20.1/1.20.1.jar"},
      {*version_json_path("1.20.1"), "shared/versions/1.20.1/1.20.1.json"},
      {*server_jar_path("1.20.1"), "shared/versions/1.20.1/1.20.1-server.jar"},
      {libraries_dir(), "shared/libraries"},
      {assets_dir(), "shared/assets"},
      {*asset_index_path("1.20"), "shared/assets/indexes/1.20.json"},
      {java_dir(), "shared/java"},
      {shared_resourcepacks_dir(), "shared/resourcepacks"},
      {shared_shaderpacks_dir(), "shared/shaderpacks"},
      {game_settings_dir(), "shared/game_settings"},
      {authlib_injector_dir(), "shared/authlib-injector"},
      {log4j2_17_111_config_path(), "shared/log4j2_17-111.xml"},
      {log4j2_112_116_config_path(), "shared/log4j2_112-116.xml"},
      {database_path(), "launcher.db"},
      {backgrounds_dir(), "backgrounds"},
      {cache_dir(), "cache"},
      {logs_dir(), "logs"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, base / c.relative);

  for (auto result :
       {instance_dir(".."), instance_mods_dir("a/b"), instance_logs_dir(""),
        instance_resourcepacks_dir("C:x"), instance_shaderpacks_dir(".hidden"), version_dir("../../x"),
        version_jar_path("a/b"), version_json_path(".."), server_jar_path(""), asset_index_path("..\\x")}) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidConfig);
  }
}

TEST(ValidateInstanceId, RefusesTraversalAndAbsoluteIds) {
  const std::string empty = "Instance ID cannot be empty";
  const std::string traversal = "Invalid instance ID: path traversal detected";
  const std::string absolute = "Invalid instance ID: absolute path detected";
  struct Case {
    std::string_view id;
    std::string expected;  // empty: accepted
  };
  const std::vector<Case> cases{
      {"", empty},          {"a/b", traversal},     {"a\\b", traversal}, {"..", traversal},
      {"a..b", traversal},  {".hidden", traversal}, {".", traversal},    {"C:x", absolute},
      {"C:\\x", traversal}, {"my pack 1.20", ""},   {"a.b", ""},         {" Спец ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto result = validate_instance_id(c.id);
    if (c.expected.empty()) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, ErrorKind::InvalidConfig);
      EXPECT_EQ(result.error().text, c.expected);
    }
  }
}

TEST(ResolveWithin, KeepsResultsInsideTheBase) {
  TempDir dir;
  fs::create_directories(dir / "base/sub");
  fs::create_directories(dir / "outside");
  write_file(dir / "base/sub/file.txt", "x");
  fs::create_directory_symlink(dir / "outside", dir / "base/link");
  const fs::path base = dir / "base";
  const fs::path canonical_base = fs::canonical(base);

  struct Case {
    fs::path target;
    fs::path base;
    std::string error;       // empty: success
    fs::path expected = {};  // on success
  };
  const std::vector<Case> cases{
      {base / "sub/new.txt", base, "", canonical_base / "sub/new.txt"},
      {base / "sub/./file.txt", base, "", canonical_base / "sub/file.txt"},
      {base, base, "", canonical_base},
      {base / "sub/../sub/", base, "", canonical_base / "sub"},
      {base / "../outside/x", base, "Path traversal detected"},
      {base / "..", base, "Path traversal detected"},
      {base / "link/new.txt", base, "Path traversal detected"},
      {base / "sub/new.txt", dir / "missing", "Base directory not found"},
      {base / "nope/new.txt", base, "Parent directory not found"},
      {"relative-name.txt", base, "Parent directory not found"},
      {base / "nope/..", base, "Invalid file name"},
      {"", base, "Invalid path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    auto result = resolve_within(c.target, c.base);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().display();
      EXPECT_EQ(*result, c.expected);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, ErrorKind::InvalidConfig);
      EXPECT_EQ(result.error().text, c.error);
    }
  }
}

TEST(IsWithin, ComparesWholeComponentsAsWritten) {
  struct Case {
    fs::path candidate;
    fs::path base;
    bool expected;
  };
  for (const auto& c :
       {Case{"/data/x/y", "/data", true}, Case{"/data", "/data", true}, Case{"/database/x", "/data", false},
        Case{"/data/../etc", "/data", true}, Case{"/etc", "/data", false}, Case{"data/x", "/data", false}}) {
    EXPECT_EQ(is_within(c.candidate, c.base), c.expected) << c.candidate << " in " << c.base;
  }
}

TEST(IsInternalEntryPath, LooksAtTheFirstRealComponent) {
  struct Case {
    std::string_view path;
    bool expected;
  };
  for (auto c : {Case{".corvane/shared-packs.json", true}, Case{"./.BACKUP/x", true},
                 Case{"/.integrity.json", true}, Case{".User_Backup_Temp", true}, Case{".backups\\old", true},
                 Case{".\\.corvane", true}, Case{"mods/.backup", false}, Case{"", false}, Case{".", false},
                 Case{"./", false}, Case{".backupx", false}, Case{"../.corvane", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_internal_entry_path(c.path), c.expected);
  }
}

TEST(CreateInstanceDirs, MakesTheClientOrServerTree) {
  const fs::path instances = shared_base().dir / "instances";
  ASSERT_TRUE(create_instance_dirs("client-1", false).has_value());
  ASSERT_TRUE(create_instance_dirs("server-1", true).has_value());
  // Existing folders are no error.
  ASSERT_TRUE(create_instance_dirs("server-1", true).has_value());
  struct Case {
    const char* sub;
    bool in_client;
    bool in_server;
  };
  for (auto c :
       {Case{"mods", true, true}, Case{"config", true, true}, Case{"logs", true, true},
        Case{"saves", true, false}, Case{"resourcepacks", true, false}, Case{"shaderpacks", true, false},
        Case{"screenshots", true, false}, Case{"world", false, true}, Case{"plugins", false, true}}) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(fs::is_directory(instances / "client-1" / c.sub), c.in_client);
    EXPECT_EQ(fs::is_directory(instances / "server-1" / c.sub), c.in_server);
  }

  auto invalid = create_instance_dirs("../escape", false);
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().kind, ErrorKind::InvalidConfig);

  // A file where the instance folder belongs stops the creation with Io.
  write_file(instances / "blocked", "");
  auto blocked = create_instance_dirs("blocked", false);
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().kind, ErrorKind::Io);
}

TEST(FindLatestFile, PicksTheNewestMatchingEntry) {
  TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  auto make = [&](const char* name, fs::file_time_type time) {
    write_file(dir / name, "x");
    fs::last_write_time(dir / name, time);
  };
  make("launcher_old.log", now - std::chrono::hours(2));
  make("launcher_new.log", now - std::chrono::hours(1));
  make("launcher_newest.txt", now);  // wrong suffix
  make("other_newest.log", now);     // wrong prefix
  make("Launcher_upper.log", now);   // case matters
  EXPECT_EQ(find_latest_file(dir.path(), "launcher_", ".log"), dir / "launcher_new.log");

  EXPECT_EQ(find_latest_file(dir / "missing", "launcher_", ".log"), std::nullopt);
  EXPECT_EQ(find_latest_file(dir.path(), "nothing_", ".log"), std::nullopt);

  // Files stamped at or before the Unix epoch are never chosen.
  TempDir old;
  write_file(old / "a.log", "x");
  const struct timespec epoch[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (old / "a.log").c_str(), epoch, 0), 0);
  EXPECT_EQ(find_latest_file(old.path(), "", ".log"), std::nullopt);
}

}  // namespace
}  // namespace corvane::base
