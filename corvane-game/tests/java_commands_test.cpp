// SPDX-License-Identifier: MIT
#include "corvane/game/java_commands.hpp"

#include <gtest/gtest.h>

#include "corvane/base/time.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
using testing::exec_sql;
using testing::TempDir;
using testing::write_fake_java;
using testing::write_file;
using testing::write_script;

class JavaCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM java_installations;");
    write_fake_java(dir / "jdk17/bin/java", "17.0.2");
    write_fake_java(dir / "jdk21/bin/java", "21.0.1", "Temurin");
    write_fake_java(dir / "jdk8/bin/java", "1.8.0_292");
    write_script(dir / "weird/bin/java", "echo 'java version \"seventeen\"' >&2");
  }
  std::string java(const std::string& name) const { return (dir / name / "bin/java").string(); }

  static std::string refusal_of(const Result<DetectedJava>& result) {
    if (result) return "ok";
    EXPECT_EQ(result.error().code(), "INVALID_CONFIG");
    return result.error().text;
  }

  TempDir dir;
};

TEST_F(JavaCommandsTest, ValidateReadsWithoutRegistering) {
  auto detected = validate_java_path(java("jdk21"));
  ASSERT_TRUE(detected);
  EXPECT_EQ(base::codec::to_json(*detected), R"({"path":")" + java("jdk21") +
                                                 R"(","version":"21.0.1","major_version":21,"vendor":null,)"
                                                 R"("is_already_added":false})");
  EXPECT_TRUE(read_java_installations()->empty());

  EXPECT_EQ(refusal_of(validate_java_path(java("missing"))), "Файл не найден: " + java("missing"));
  EXPECT_EQ(refusal_of(validate_java_path(dir.path().string())), "Не удалось определить версию Java");
  EXPECT_EQ(refusal_of(validate_java_path(java("weird"))), "Не удалось распарсить версию: seventeen");
}

TEST_F(JavaCommandsTest, AddRegistersTheMajorAndAnswersTheDetectedRuntime) {
  write_fake_java(dir / "other/bin/javaw", "17");
  EXPECT_EQ(refusal_of(add_custom_java(java("missing"))), "Java не найдена по пути: " + java("missing"));
  EXPECT_EQ(refusal_of(add_custom_java((dir / "other/bin/javaw").string())),
            "Ожидается путь к java, получено: javaw");
  EXPECT_EQ(refusal_of(add_custom_java(java("weird"))), "Не удалось распарсить версию Java: seventeen");
  EXPECT_TRUE(read_java_installations()->empty());

  auto first = add_custom_java(java("jdk17"));
  auto second = add_custom_java(java("jdk17"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(base::codec::to_json(*first), base::codec::to_json(*second));
  EXPECT_EQ(first->version, "17.0.2");
  EXPECT_EQ(first->vendor, std::nullopt);
  EXPECT_TRUE(first->is_already_added);
  const auto rows = *read_java_installations();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].version, "17");
  EXPECT_EQ(rows[0].vendor, "Unknown");
  EXPECT_EQ(rows[0].architecture, "x86_64");
  EXPECT_FALSE(rows[0].is_auto_installed);
  EXPECT_TRUE(validate_java_path(java("jdk17"))->is_already_added);

  exec_sql("UPDATE java_installations SET is_auto_installed = 4294967296");
  EXPECT_FALSE(read_java_installations().has_value());
}

TEST_F(JavaCommandsTest, CompatibilityComparesWithTheRequiredMajor) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {java("jdk17"), "1.20.4", R"({"status":"Compatible"})"},
      {java("jdk21"), "1.20.4",
       R"({"status":"Warning","message":"Рекомендуется Java 17, выбрана Java 21. Может работать, но возможны проблемы."})"},
      {java("jdk8"), "1.20.4",
       R"({"status":"Incompatible","message":"Minecraft 1.20.4 требует Java 17 или новее. Выбрана Java 8."})"},
      {java("missing"), "1.20.4",
       R"({"status":"Incompatible","message":"Не удалось определить версию Java по указанному пути."})"},
      {java("weird"), "1.20.4",
       R"({"status":"Incompatible","message":"Не удалось распарсить версию Java: seventeen"})"},
  };
  for (const auto& [path, version, json] : cases) {
    EXPECT_EQ(base::codec::to_json(check_java_compatibility_for_path(path, version)), json) << path;
  }
}

TEST_F(JavaCommandsTest, ScanAnswersHighestMajorFirstAndMarksRegisteredPaths) {
  ASSERT_TRUE(add_custom_java(java("jdk17")));
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  ::setenv("PATH",
           ((dir / "jdk8/bin").string() + ":" + (dir / "jdk17/bin").string() + ":" +
            (dir / "weird/bin").string() + ":" + (dir / "jdk21/bin").string())
               .c_str(),
           1);
  const auto found = scan_system_java();
  ::setenv("PATH", saved.c_str(), 1);

  std::vector<std::string> ours;
  for (const DetectedJava& java : found) {
    if (java.path.starts_with(dir.path().string())) ours.push_back(java.path);
    if (java.path == this->java("jdk17")) {
      EXPECT_TRUE(java.is_already_added);
    }
    if (java.path == this->java("jdk21")) {
      EXPECT_EQ(java.vendor, std::nullopt);  // the version text names no vendor
    }
  }
  EXPECT_EQ(ours, (std::vector<std::string>{java("jdk21"), java("jdk17"), java("jdk8")}));
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_GE(found[i - 1].major_version, found[i].major_version);
}

TEST_F(JavaCommandsTest, VersionListAnswersTheFreshCacheNewestFirst) {
  exec_sql("DELETE FROM minecraft_versions;");
  const std::string now = base::rfc3339_utc(std::chrono::system_clock::now());
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn);
  for (const auto& [id, type, time] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"1.20.1", "release", "2023-06-12T13:25:51+00:00"},
           {"23w31a", "snapshot", "2023-08-01T12:00:00+00:00"},
           {"b1.7.3", "old_beta", "2011-07-07T22:00:00+00:00"}}) {
    ASSERT_TRUE(
        (*conn)->execute("INSERT INTO minecraft_versions (id, type, release_time, url, java_version, "
                         "cached_at) VALUES (?1, ?2, ?3, 'u', 17, ?4)",
                         id, type, time, now));
  }
  auto versions = fetch_minecraft_versions();
  ASSERT_TRUE(versions) << versions.error().display();
  ASSERT_EQ(versions->size(), 3U);
  EXPECT_EQ(versions->at(0).id, "23w31a");
  EXPECT_EQ(versions->at(2).type, "old_beta");
  EXPECT_EQ(base::codec::to_json(versions->at(1)),
            R"({"id":"1.20.1","type":"release","release_time":"2023-06-12T13:25:51+00:00","url":"u",)"
            R"("java_version":17})");
}

}  // namespace
}  // namespace corvane::game
