// SPDX-License-Identifier: MIT
// Loader detection from real jar files, and the record of a server's loader.
#include "corvane/game/loader_detect.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

class LoaderDetection : public ::testing::Test {
 protected:
  fs::path jar(const Entries& entries) {
    const fs::path path = dir / ("made" + std::to_string(++made_) + ".jar");
    testing::write_file(path, testing::make_jar(entries));
    return path;
  }

  testing::TempDir dir;

 private:
  int made_ = 0;
};

TEST_F(LoaderDetection, ModJarsByTheirMetadataFiles) {
  const std::pair<Entries, std::optional<std::string>> cases[] = {
      {{{"fabric.mod.json", "{}"}, {"quilt.mod.json", "{}"}}, "fabric"},
      {{{"META-INF/mods.toml", ""}, {"fabric.mod.json", "{}"}}, "fabric"},
      {{{"quilt.mod.json", "{}"}}, "quilt"},
      {{{"META-INF/neoforge.mods.toml", ""}}, "forge"},
      {{{"mcmod.info", "[]"}}, "forge"},
      {{{"Fabric.mod.json", "{}"}, {"a/fabric.mod.json", "{}"}}, std::nullopt},
  };
  for (const auto& [entries, loader] : cases) EXPECT_EQ(detect_mod_jar_loader(jar(entries)), loader);

  testing::write_file(dir / "plain.jar", "not a zip");
  EXPECT_EQ(detect_mod_jar_loader(dir / "plain.jar"), std::nullopt);
  EXPECT_EQ(detect_mod_jar_loader(dir / "missing.jar"), std::nullopt);
  EXPECT_EQ(inspect_server_jar(dir / "plain.jar"), std::nullopt);
}

TEST_F(LoaderDetection, EncryptedMetadataDoesNotCount) {
  const fs::path path = dir / "encrypted.jar";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  const std::string body = "{}";
  for (const char* name : {"fabric.mod.json", "mcmod.info"}) {
    zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, source, 0);
    ASSERT_GE(index, 0);
    if (std::string_view(name) == "fabric.mod.json") {
      ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret"),
                0);
    }
  }
  ASSERT_EQ(zip_close(archive), 0);
  EXPECT_EQ(detect_mod_jar_loader(path), "forge");
}

TEST_F(LoaderDetection, ServerJarSigns) {
  const std::string version_line = "Manifest-Version: 1.0\r\nImplementation-Version: 1.20.1\r\n";
  const struct {
    Entries entries;
    std::optional<std::string> version;
    ServerLoaderType loader;
    std::vector<std::string> details;
  } found[] = {
      {{{"META-INF/MANIFEST.MF", version_line}, {"version.json", R"({"id":"1.20.1"})"}},
       "1.20.1",
       ServerLoaderType::Vanilla,
       {"Manifest version: Implementation-Version: 1.20.1", "Found version.json with id: 1.20.1"}},
      {{{"META-INF/MANIFEST.MF",
         "Main-Class: net.fabricmc.loader.impl.launch.server.FabricLoaderLauncher QuiltLoader"},
        {"version.json", R"({"id":"1.20.1"})"}},
       std::nullopt,
       ServerLoaderType::Fabric,
       {"Manifest indicates Fabric"}},
      {{{"META-INF/MANIFEST.MF", "Launcher: QuiltLoader"}},
       std::nullopt,
       ServerLoaderType::Quilt,
       {"Manifest indicates Quilt"}},
      {{{"version.json", R"({"id":5})"}, {"fabric.mod.json", "{}"}},
       std::nullopt,
       ServerLoaderType::Fabric,
       {"Found fabric.mod.json in JAR"}},
      {{{"version.json", "not json"}, {"quilt.mod.json", "{}"}},
       std::nullopt,
       ServerLoaderType::Quilt,
       {"Found quilt.mod.json in JAR"}},
      {{{"META-INF/MANIFEST.MF", version_line}},
       std::nullopt,
       ServerLoaderType::Vanilla,
       {"Manifest version: Implementation-Version: 1.20.1"}},
  };
  for (const auto& c : found) {
    auto info = inspect_server_jar(jar(c.entries));
    ASSERT_TRUE(info) << c.entries.front().first;
    EXPECT_EQ(info->version, c.version);
    EXPECT_EQ(info->loader, c.loader);
    EXPECT_EQ(info->details, c.details);
  }
  EXPECT_EQ(inspect_server_jar(jar({{"META-INF/MANIFEST.MF", "\xff\xfe"}, {"fabric.mod.json", "{}"}})),
            std::nullopt);
  EXPECT_EQ(inspect_server_jar(jar({{"README", ""}})), std::nullopt);
}

TEST(ServerLoaderRecord, WritesLoaderAndVersion) {
  testing::reset_data_folder();
  testing::exec_sql(
      "DELETE FROM instances; INSERT INTO instances (id, name, version, loader, instance_type, dir, "
      "created_at, "
      "updated_at) VALUES ('srv', 'S', '1.20.1', 'vanilla', 'server', 'srv', 'x', 'x');");
  // "loader|loader_version|updated_at", NULL written as "NULL".
  const auto row = [] {
    auto conn = db::get_pooled_conn();
    auto text = (*conn)->query_value<std::string>(
        "SELECT loader || '|' || IFNULL(loader_version, 'NULL') || '|' || updated_at FROM instances "
        "WHERE id = 'srv'");
    return text && *text ? **text : std::string();
  };
  ASSERT_TRUE(record_instance_loader("srv", "fabric", "0.15.7"));
  EXPECT_TRUE(row().starts_with("fabric|0.15.7|20")) << row();
  EXPECT_TRUE(row().ends_with("+00:00")) << row();

  ASSERT_TRUE(record_instance_loader("srv", "vanilla", std::nullopt));
  EXPECT_TRUE(row().starts_with("vanilla|NULL|")) << row();
  EXPECT_TRUE(record_instance_loader("no-such-id", "forge", "47.2.0"));
}

}  // namespace
}  // namespace corvane::game
