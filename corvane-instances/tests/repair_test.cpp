// SPDX-License-Identifier: MIT
// The loader checks of a repair: which installed files count as the loader
// and which profile versions are trusted.
#include "corvane/instances/repair.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/testing/files.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;
using corvane::testing::write_file;

TEST(RepairLoaderCheckTest, ForgeIsFoundByItsVersionFolder) {
  struct Case {
    std::vector<std::string> entries;
    std::optional<std::string> loader_version;
    bool present;
  };
  const std::vector<Case> cases = {
      {{"1.20.1", "1.20.1-forge-47.2.0"}, std::nullopt, true},
      {{"1.20.1-forge-47.2.0"}, "47.2.0", true},
      {{"1.20.1-forge-47.2.0"}, " ", true},
      {{"1.20.1-forge-47.2.0"}, "47.1.0", false},
      {{"neoforge-20.1.5", "1.20.1"}, std::nullopt, false},
      {{"1.20.10-forge-1.0"}, std::nullopt, false},
      {{}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const TempDir dir;
    for (const std::string& entry : c.entries) fs::create_directories(dir / "versions" / entry);
    EXPECT_EQ(forge_install_present(dir / "versions", "1.20.1", c.loader_version), c.present)
        << ::testing::PrintToString(c.entries) << " " << c.loader_version.value_or("none");
  }
}

TEST(RepairLoaderCheckTest, OnlyAPlainSmallProfileNamesTheInstalledVersion) {
  const TempDir dir;
  const std::string fabric = nlohmann::json{{"id", "fabric-loader-0.15.7-1.20.1"}}.dump();
  write_file(dir / "fabric-profile.json", fabric);
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::Fabric, "1.20.1"), "0.15.7");
  // Each profile belongs to its own loader.
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::Quilt, "1.20.1"), std::nullopt);
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::Forge, "1.20.1"), std::nullopt);

  const fs::path neo = dir / "neoforge-profile.json";
  const std::string named = nlohmann::json{{"id", "neoforge-21.1.77"}}.dump();
  write_file(neo, named);
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::NeoForge, "1.21.1"), "21.1.77");

  // A profile just at the limit is still read; one byte more is not.
  write_file(neo, named + std::string(kMaxLoaderProfileBytes - named.size(), ' '));
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::NeoForge, "1.21.1"), "21.1.77");
  write_file(neo, named + std::string(kMaxLoaderProfileBytes - named.size() + 1, ' '));
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::NeoForge, "1.21.1"), std::nullopt);

  fs::remove(neo);
  fs::create_symlink(dir / "fabric-profile.json", neo);
  write_file(dir / "fabric-profile.json", named);
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::NeoForge, "1.21.1"), std::nullopt);

  fs::remove(neo);
  fs::create_directory(neo);
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::NeoForge, "1.21.1"), std::nullopt);

  write_file(dir / "quilt-profile.json", "{broken");
  EXPECT_EQ(read_installed_loader_version(dir.path(), LoaderType::Quilt, "1.20.1"), std::nullopt);
  EXPECT_EQ(read_installed_loader_version(dir / "missing", LoaderType::Quilt, "1.20.1"), std::nullopt);
}

}  // namespace
}  // namespace corvane::instances
