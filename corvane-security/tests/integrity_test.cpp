// SPDX-License-Identifier: MIT
// Which paths the integrity manifest covers, where a mod file can be fetched
// again, and the manifest update after file changes.
#include <gtest/gtest.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/security/download_source.hpp"
#include "corvane/security/manifest.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::security {
namespace {

using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

class IntegrityTest : public testing::DataFolderTest {
 protected:
  static void add_mod(const std::string& instance, const std::string& slug, const std::string& file,
                      const std::optional<std::string>& url) {
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(
        (*conn)
            ->execute("INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, "
                      "download_url, file_name, installed_at, updated_at) "
                      "VALUES (?1, ?2, ?2, '1', '1.20.1', 'modrinth', ?3, ?4, 'i', 'u')",
                      instance, slug, url, file)
            .has_value());
  }
};

TEST(IntegrityPaths, ModsOrConfig) {
  for (auto [path, expected] : {std::pair{"mods/a.jar", true},
                                {"mods\\a.jar", true},
                                {"mods", false},
                                {"config", false},
                                {"config/x.toml", true},
                                {"Mods/a.jar", false},
                                {"resourcepacks/p.zip", false},
                                {"mods/", true},
                                {"./mods/a.jar", false}}) {
    EXPECT_EQ(is_mods_or_config_path(path), expected) << path;
  }
  for (auto [path, expected] : {std::pair<const char*, std::optional<std::string>>{"mods\\a.jar", "a.jar"},
                                {"mods/b.jar.disabled", "b.jar.disabled"},
                                {"mods/.jar", ".jar"},
                                {"config/a.jar", std::nullopt},
                                {"mods/sub/a.jar", std::nullopt},
                                {"mods/a.JAR", std::nullopt},
                                {"mods/../a.jar", std::nullopt}}) {
    EXPECT_EQ(mods_jar_name(path), expected) << path;
  }
}

TEST_F(IntegrityTest, RecordedDownloadSourceFindsTheRowOrItsTwin) {
  add_instance("i", "I");
  add_mod("i", "a", "a.jar.disabled", "https://cdn.example/a.jar");
  add_mod("i", "b", "b.jar", "https://cdn.example/b-exact.jar");
  add_mod("i", "b2", "b.jar.disabled", "https://cdn.example/b-twin.jar");
  add_mod("i", "c", "c.jar", "ftp://cdn.example/c.jar");
  add_mod("i", "d", "d.jar", "HTTPS://cdn.example/d.jar");
  add_mod("i", "e", "e.jar", std::nullopt);
  add_mod("i", "f", "f.jar", "http://cdn.example/f.jar");
  struct Case {
    const char* path;
    std::optional<std::string> url;
  } cases[] = {{"mods\\a.jar", "https://cdn.example/a.jar"},
               {"mods/b.jar", "https://cdn.example/b-exact.jar"},
               {"mods/b.jar.disabled", "https://cdn.example/b-twin.jar"},
               {"mods/c.jar", std::nullopt},
               {"mods/d.jar", std::nullopt},
               {"mods/e.jar", std::nullopt},
               {"mods/f.jar", "http://cdn.example/f.jar"},
               {"mods/g.jar", std::nullopt},
               {"config/a.jar", std::nullopt}};
  for (const auto& c : cases) {
    const auto source = recorded_download_source("i", c.path);
    EXPECT_EQ(source ? std::optional(source->url) : std::nullopt, c.url) << c.path;
  }
}

TEST_F(IntegrityTest, ManifestUpdateKeepsToTrackedExistingPaths) {
  const fs::path folder = base::instances_dir() / "srv";
  const fs::path manifest_file = folder / std::string(kIntegrityManifestName);
  const auto manifest = [&] {
    return base::codec::from_json<IntegrityManifest>(read_file(manifest_file)).value();
  };

  // No manifest: nothing is created.
  write_file(folder / "mods" / "a.jar", "a");
  ASSERT_TRUE(update_integrity_manifest_files("srv", {"mods/a.jar"}));
  EXPECT_FALSE(fs::exists(manifest_file));

  // Paths outside mods and config (or climbing out) are not even read for.
  write_file(manifest_file, "not json");
  EXPECT_TRUE(update_integrity_manifest_files("srv", {"saves/x", "Mods/a.jar", "mods/../../x", ""}));
  EXPECT_FALSE(update_integrity_manifest_files("srv", {"mods/a.jar"}).has_value());

  // An entry that must survive untouched, and a stale one.
  write_file(manifest_file, R"({"version":1,"instance_id":"srv","created_at":"c","updated_at":"u","files":{
    "config/keep.toml":{"sha256":"00","size":2,"recovery_source":{"type":"direct","url":"u"},"required":false},
    "config/other.toml":{"sha256":"00","size":2,"recovery_source":null,"required":false},
    "mods/a.jar":{"sha256":"11","size":1,"recovery_source":{"type":"modrinth","project_id":"p","version_id":"v",
      "url":"u"},"required":true}}})");
  fs::create_directories(folder / "mods" / "folder.jar");
  ASSERT_TRUE(update_integrity_manifest_files("srv", {"mods/a.jar", "mods/folder.jar", "config/keep.toml"}));
  const IntegrityManifest after = manifest();
  EXPECT_EQ(after.files.at("mods/a.jar").size, 1u);
  EXPECT_EQ(after.files.at("mods/a.jar").sha256,
            "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
  EXPECT_FALSE(after.files.at("mods/a.jar").recovery_source.has_value());
  EXPECT_FALSE(after.files.contains("mods/folder.jar"));
  EXPECT_FALSE(after.files.contains("config/keep.toml"));  // listed and gone
  EXPECT_TRUE(after.files.contains("config/other.toml"));  // not listed
  EXPECT_NE(after.updated_at, "u");

  write_file(manifest_file, R"({"version":1,"instance_id":"srv","created_at":"","updated_at":"",
    "files":{"config/x":{"sha256":"00","size":1}}})");
  ASSERT_TRUE(update_integrity_manifest_files("srv", {"config/x"}));
  EXPECT_NE(read_file(manifest_file).find("\"files\": {}"), std::string::npos) << read_file(manifest_file);
}

}  // namespace
}  // namespace corvane::security
