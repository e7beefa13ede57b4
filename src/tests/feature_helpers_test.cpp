// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "code_editor/data_digest.hpp"
#include "data_folder_fixture.hpp"
#include "integrity/download_source.hpp"
#include "provenance/modpack_origin.hpp"
#include "resources/placed_file.hpp"
#include "worlds/datapacks.hpp"

namespace corvane::app {
namespace {

using testing::write_file;
namespace fs = std::filesystem;

class FeatureHelpersTest : public testing::DataFolderTest {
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

TEST_F(FeatureHelpersTest, RecordedDownloadSourceFindsTheRowOrItsTwin) {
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

TEST_F(FeatureHelpersTest, ProvenanceAndAppliedPatches) {
  add_instance("i", "I");
  EXPECT_EQ(load_modpack_provenance("i").value(), std::nullopt);
  testing::exec_sql(
      "INSERT INTO instance_modpack_provenance (instance_id, source, project_id, version_id, version_name) "
      "VALUES ('i', 'modrinth', 'p1', 'v1', 'Pack 1.0')");
  auto found = load_modpack_provenance("i").value();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->project_id, "p1");
  EXPECT_EQ(found->version_name, "Pack 1.0");
  EXPECT_EQ(found->version_number, std::nullopt);

  const fs::path inst = base::instances_dir() / "i";
  const fs::path file = inst / ".corvane" / "applied_patches.json";
  EXPECT_TRUE(load_applied_patches(inst).empty());
  write_file(file, R"([{"patch_hash":"h1","description":"d","applied_at":"t","base_modpack_name":"P"},
                       {"patch_hash":"h2","description":"","applied_at":"t2","base_modpack_name":"P"}]  )");
  auto patches = load_applied_patches(inst);
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[1].patch_hash, "h2");
  for (std::string_view bad : {R"({"patch_hash":"h"})", "[] x", R"([{"patch_hash":"h"}])", "[1]"}) {
    write_file(file, bad);
    EXPECT_TRUE(load_applied_patches(inst).empty()) << bad;
  }
}

TEST_F(FeatureHelpersTest, InstalledModNamesAndWorldDatapacks) {
  const fs::path inst = base::instances_dir() / "i";
  for (const char* name : {"Foo.jar", "foo.jar.disabled", "Foo.JAR.disabled", "Ünï.jar",
                           "x.jar.disabled.disabled", "readme.txt"}) {
    write_file(inst / "mods" / name, name);
  }
  EXPECT_THAT(installed_mod_names(inst), ::testing::UnorderedElementsAre("foo.jar", "ünï.jar"));
  EXPECT_TRUE(installed_mod_names(base::instances_dir() / "none").empty());

  const fs::path world = inst / "saves" / "w";
  EXPECT_EQ(count_world_datapacks(world), 0u);
  fs::create_directories(world / "datapacks" / "folder-pack");
  write_file(world / "datapacks" / "zipped.zip", "z");
  write_file(world / "datapacks" / ".DS_Store", "");
  EXPECT_EQ(count_world_datapacks(world), 2u);
}

TEST(SmallHelpers, DigestPlacedFileAndCase) {
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(sha256_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  PlacedFile file{"shared/\"x\".zip", 42, 0};
  file.modified_ms = (static_cast<Uint128>(1) << 64) + 5;
  EXPECT_EQ(placed_file_json(file, 1),
            "{\n    \"path\": \"shared/\\\"x\\\".zip\",\n    \"len\": 42,\n    \"modified_ms\": "
            "18446744073709551621\n  }");
  EXPECT_EQ(nlohmann::json::parse(placed_file_json({"p", 1, 1700000000000})).dump(),
            R"({"len":1,"modified_ms":1700000000000,"path":"p"})");
}

}  // namespace
}  // namespace corvane::app
