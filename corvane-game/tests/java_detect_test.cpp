// SPDX-License-Identifier: MIT
#include "corvane/game/java_detect.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_fake_java;
using testing::write_file;
using testing::write_script;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(JavaMajorTest, ReadsOldAndNewVersionTexts) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"17.0.2", 17},          {"21", 21},         {"1.8.0_292", 8},
      {"1.8_292", 8},          {"+17.0.1", 17},    {"1", 1},
      {"17-ea", std::nullopt}, {"", std::nullopt}, {"1.x", std::nullopt},
      {" 17", std::nullopt},
  };
  for (const auto& [text, major] : cases) EXPECT_EQ(parse_java_major(text), major) << text;
}

TEST(JavaVendorTest, FirstMatchingWordInTableOrderWins) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Eclipse Temurin", "Adoptium"}, {"OpenJDK and Zulu", "OpenJDK"},    {"Java(TM) SE", "Oracle"},
      {"Zulu17.44", "Azul Zulu"},      {"Corretto-17", "Amazon Corretto"}, {"Microsoft-1234", "Microsoft"},
      {"GraalVM CE", "GraalVM"},       {"Liberica", "BellSoft Liberica"},  {"17.0.2", std::nullopt},
  };
  for (const auto& [text, vendor] : cases) EXPECT_EQ(detect_java_vendor(text), vendor) << text;
}

TEST(JavaProbeTest, ReadsTheQuotedVersionFromStandardError) {
  TempDir dir;
  write_fake_java(dir / "good/bin/java", "17.0.2");
  write_script(dir / "unquoted/java", "echo 'java version 17' >&2; echo 'x version \"11.0.1\"' >&2");
  write_script(dir / "stdout/java", "echo 'openjdk version \"17.0.2\"'");
  write_script(dir / "garbage/java", "head -c 300 /dev/urandom >&2; echo 'no banner here' >&2");
  write_script(dir / "empty/java", "echo 'version \"' >&2");
  write_file(dir / "not-executable/java", "plain text");

  EXPECT_EQ(get_java_version(dir / "good/bin/java"), "17.0.2");
  EXPECT_EQ(get_java_version(dir / "unquoted/java"), "11.0.1");
  EXPECT_EQ(get_java_version(dir / "empty/java"), "");
  EXPECT_EQ(get_java_version(dir / "stdout/java"), std::nullopt);
  EXPECT_EQ(get_java_version(dir / "garbage/java"), std::nullopt);
  EXPECT_EQ(get_java_version(dir / "not-executable/java"), std::nullopt);
  EXPECT_EQ(get_java_version(dir / "missing/java"), std::nullopt);
  EXPECT_EQ(get_java_version(dir.path()), std::nullopt);
}

TEST(JavaProbeTest, GivesUpOnAJavaThatHangsPastTheLimit) {
  TempDir dir;
  // Prints a valid banner only after the limit; it ends by itself shortly after.
  write_script(dir / "slow/java", "sleep 2; echo 'openjdk version \"17.0.2\"' >&2");
  EXPECT_EQ(get_java_version(dir / "slow/java", std::chrono::milliseconds(200)), std::nullopt);
  // A child that closes its streams and then hangs meets the limit as well.
  write_script(dir / "quiet/java", "exec >&- 2>&-; sleep 2");
  EXPECT_EQ(get_java_version(dir / "quiet/java", std::chrono::milliseconds(200)), std::nullopt);
}

TEST(JavaScanTest, FindsTheRuntimesInstalledOnThisMachineWithTheirMajor) {
  const fs::path jvm = "/usr/lib/jvm";
  if (!fs::exists(jvm)) GTEST_SKIP() << "no system JVM folder";
  const std::vector<fs::path> roots{jvm};
  const auto found = find_java_executables(roots);
  bool java17 = false;
  for (const fs::path& java : found) {
    auto version = get_java_version(java);
    ASSERT_TRUE(version) << java;
    auto major = parse_java_major(*version);
    ASSERT_TRUE(major) << *version;
    if (java.string().find("17") != std::string::npos) {
      EXPECT_EQ(*major, 17U) << java;
      java17 = true;
    }
  }
  EXPECT_TRUE(java17) << "no OpenJDK 17 under " << jvm;
}

TEST(JavaScanTest, ListsRootsThenJavaHomeThenPathOnce) {
  TempDir dir;
  const fs::path root = dir / "root";
  write_fake_java(root / "bin/java", "17");
  write_fake_java(root / "java", "17");
  write_fake_java(root / "jdk-21/bin/java", "21");
  write_fake_java(root / "vendor/jdk-11/bin/java", "11");  // two levels down: not looked at
  write_fake_java(dir / "home/bin/java", "8");
  write_fake_java(dir / "path-a/java", "8");
  ScopedEnv java_home("JAVA_HOME", (root / "jdk-21").string());
  ScopedEnv path("PATH", (dir / "path-a").string() + ":" + (root / "bin").string() +
                             "/:" + "::" + (dir / "home/bin").string());
  const std::vector<fs::path> roots{root, dir / "absent"};

  const auto found = find_java_executables(roots);
  const std::vector<fs::path> expected{root / "bin/java", root / "java", root / "jdk-21/bin/java",
                                       dir / "path-a/java", dir / "home/bin/java"};
  EXPECT_EQ(found, expected);
}

TEST(JavaExtractedTest, FindsTheExecutableInTheUsualPlacesOrByWalking) {
  TempDir dir;
  write_file(dir / "direct/jdk/bin/java", "");
  EXPECT_EQ(*find_java_in_extracted(dir / "direct"), dir / "direct/jdk/bin/java");
  write_file(dir / "walk/jdk-21.0.1+12/bin/java", "");
  EXPECT_EQ(*find_java_in_extracted(dir / "walk"), dir / "walk/jdk-21.0.1+12/bin/java");
  write_file(dir / "upper/jre/bin/JAVA", "");
  auto none = find_java_in_extracted(dir / "upper");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code(), "JAVA_NOT_FOUND");
  EXPECT_EQ(none.error().text, "Could not find java executable in extracted archive");
}

}  // namespace
}  // namespace corvane::game
