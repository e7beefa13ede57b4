// SPDX-License-Identifier: MIT
#include "corvane/mods/declared_manifest.hpp"

#include <gtest/gtest.h>

#include "corvane/mods/jar_archive.hpp"
#include "mods_fixture.hpp"

namespace corvane::mods::testing {
namespace {

using Deps = std::vector<ParsedModDependency>;

ParsedModDependency dep(std::string id, std::string type,
                        std::optional<std::string> requirement = std::nullopt,
                        DependencySide side = DependencySide::Both) {
  return {std::move(id), std::move(type), std::move(requirement), side};
}

DeclaredManifest manifest(std::optional<std::string> id, std::optional<std::string> version, Deps deps = {}) {
  return {std::move(id), std::move(version), std::move(deps)};
}

struct JarCase {
  const char* name;
  JarEntries entries;
  std::optional<DeclaredManifest> expected;
};

const std::string kFabric = R"({"id":"sodium","version":" 0.5.3 ","depends":{"minecraft":">=1.20",
  "fabric-api":"*","zeta":["^1.0","^2.0"],"alpha":3,"beta":[]},"recommends":{"modmenu":"*"},
  "suggests":{"x":"1"},"breaks":{"optifine":"*"},"conflicts":{"iris":"<1.6"}})";

const std::string kModsToml = R"toml(
modLoader = "javafml"
[[mods]]
modId = "create"
version = "${file.jarVersion}"
[[mods]]
modId = "Ponder"
[[dependencies.create]]
modId = "forge"
mandatory = true
[[dependencies.create]]
modId = "flywheel"
type = "REQUIRED"
versionRange = "[0.6,)"
side = "client"
[[dependencies.create]]
modId = "ponder"
[[dependencies.create]]
modId = "jei"
mandatory = false
side = "BOTH"
[[dependencies.create]]
modId = "odd"
type = "whatever"
mandatory = true
[[dependencies.create]]
modId = "spaced"
versionRange = "*"
side = "server "
[[dependencies.Ponder]]
modId = "curios"
type = "incompatible"
side = "SERVER"
[[dependencies.other]]
modId = "never-read"
)toml";

TEST(ReadJarManifest, ReadsEachFormatInItsOrder) {
  const std::string quilt = R"({"quilt_loader":{"id":"q","version":"1.0","depends":["lib",
    {"id":"opt","optional":true,"versions":[">=1","<3"]},{"id":"req","optional":"yes"},["alt"],5],
    "breaks":{"id":"bad","unless":false}}})";
  const std::vector<JarCase> cases = {
      {"quilt wins over fabric",
       {{"quilt.mod.json", quilt}, {"fabric.mod.json", kFabric}},
       manifest("q", "1.0",
                {dep("lib", "required"), dep("opt", "optional", ">=1 || <3"), dep("req", "required"),
                 dep("bad", "discouraged")})},
      {"broken quilt falls back to fabric",
       {{"quilt.mod.json", "{"}, {"fabric.mod.json", kFabric}},
       manifest(
           "sodium", "0.5.3",
           {dep("alpha", "required"), dep("beta", "required"), dep("fabric-api", "required"),
            dep("zeta", "required", "^1.0 || ^2.0"), dep("modmenu", "optional"), dep("x", "optional", "1"),
            dep("optifine", "incompatible"), dep("iris", "discouraged", "<1.6")})},
      {"quilt without quilt_loader decides alone",
       {{"quilt.mod.json", R"({"schema_version":1})"}, {"fabric.mod.json", kFabric}},
       manifest(std::nullopt, std::nullopt)},
      {"mods.toml with placeholder version takes MANIFEST.MF",
       {{"META-INF/mods.toml", kModsToml},
        {"META-INF/MANIFEST.MF",
         "Manifest-Version: 1.0\r\nimplementation-version:  \r\n"
         "IMPLEMENTATION-VERSION : 0.5.1.f\r\n"}},
       manifest(
           "create", "0.5.1.f",
           {dep("flywheel", "required", "[0.6,)", DependencySide::Client), dep("jei", "optional"),
            dep("spaced", "required"), dep("curios", "incompatible", std::nullopt, DependencySide::Server)})},
      {"mods.toml placeholder without a manifest line leaves no version",
       {{"META-INF/mods.toml", kModsToml}, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}},
       manifest(
           "create", std::nullopt,
           {dep("flywheel", "required", "[0.6,)", DependencySide::Client), dep("jei", "optional"),
            dep("spaced", "required"), dep("curios", "incompatible", std::nullopt, DependencySide::Server)})},
      {"neoforge file is read alone",
       {{"META-INF/neoforge.mods.toml", "[[mods]]\nmodId=\"neo\"\nversion=\"2\"\n"},
        {"META-INF/mods.toml", kModsToml}},
       manifest("neo", "2")},
      {"invalid toml still decides",
       {{"META-INF/mods.toml", "[[mods"},
        {"META-INF/MANIFEST.MF", "Implementation-Version: 7\n"},
        {"mcmod.info", R"([{"modid":"legacy"}])"}},
       manifest(std::nullopt, "7")},
      {"mcmod.info list and modList",
       {{"mcmod.info",
         R"json({"modList":[{"modid":" old ","version":"1.7","dependencies":["FML@[7,)","a@[1,2)",
          "b@","c",4],"requiredMods":["Forge@1","a@[1,2)"]},{"modid":"second"}]})json"}},
       manifest("old", "1.7",
                {dep("a", "required", "[1,2)"), dep("b", "required"), dep("c", "required"),
                 dep("a", "required", "[1,2)")})},
      {"only MANIFEST.MF gives none",
       {{"META-INF/MANIFEST.MF", "Implementation-Version: 1\n"}},
       std::nullopt},
      {"entry names are case-sensitive", {{"Fabric.mod.json", kFabric}}, std::nullopt},
      {"invalid mcmod.info gives none", {{"mcmod.info", "not json"}}, std::nullopt},
      {"platform ids and blank values are dropped",
       {{"fabric.mod.json", R"({"id":"  ","version":"${version}","depends":{"Java":"*","FabricLoader":"1",
          "NeoForge":"1","quilt_loader":"1"," pad ":" >=1 "}})"}},
       manifest(std::nullopt, std::nullopt, {dep("pad", "required", " >=1 ")})},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".jar");
    write_jar(path, c.entries);
    EXPECT_EQ(read_jar_manifest(path), c.expected);
  }
}

TEST(ReadJarManifest, UnreadableFilesGiveNone) {
  TempDir dir;
  write_file(dir / "plain.jar", "not a zip at all");
  EXPECT_EQ(read_jar_manifest(dir / "plain.jar"), std::nullopt);
  EXPECT_EQ(read_jar_manifest(dir / "missing.jar"), std::nullopt);
}

TEST(ReadJarManifest, EntryOverTheCapCountsAsAbsent) {
  // A valid JSON document of exactly the cap, and one a byte longer.
  const auto fabric_of_size = [](std::size_t size) {
    std::string text = R"({"id":"big","pad":")";
    text += std::string(size - text.size() - 2, 'x');
    return text + "\"}";
  };
  TempDir dir;
  write_jar(dir / "exact.jar", {{"fabric.mod.json", fabric_of_size(kMetadataEntryCap)}});
  EXPECT_EQ(read_jar_manifest(dir / "exact.jar"), manifest("big", std::nullopt));
  write_jar(dir / "over.jar", {{"fabric.mod.json", fabric_of_size(kMetadataEntryCap + 1)},
                               {"mcmod.info", R"([{"modid":"fallback"}])"}});
  EXPECT_EQ(read_jar_manifest(dir / "over.jar"), manifest("fallback", std::nullopt));
}

TEST(JarArchive, BoundedEntryReads) {
  TempDir dir;
  write_jar(dir / "a.jar",
            {{"big", std::string(16 * 1'048'576 + 1, 'z')}, {"empty", ""}, {"latin", "caf\xe9"}});
  auto jar = JarArchive::open(dir / "a.jar");
  ASSERT_TRUE(jar.has_value());
  auto big = jar->read_entry_bytes("big", kContentEntryCap);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().kind, base::ErrorKind::InvalidConfig);
  EXPECT_EQ(big.error().text, "big в архиве больше 16 МБ — файл повреждён или собран специально");
  EXPECT_EQ(jar->read_entry_text("empty", kMetadataEntryCap).value(), "");
  EXPECT_EQ(jar->read_entry_bytes("latin", kMetadataEntryCap).value().size(), 4u);
  auto latin = jar->read_entry_text("latin", kMetadataEntryCap);
  ASSERT_FALSE(latin.has_value());
  EXPECT_EQ(latin.error().kind, base::ErrorKind::Io);
}

TEST(DeclaredValues, CleaningAndRequirements) {
  EXPECT_EQ(clean_declared_value(std::nullopt), std::nullopt);
  EXPECT_EQ(clean_declared_value(" \t1.0\u3000"), "1.0");
  EXPECT_EQ(clean_declared_value("1.${x}"), std::nullopt);
  EXPECT_EQ(join_version_alternatives(nlohmann::json::array({">=1", 2, "<3"})), ">=1 || <3");
  EXPECT_EQ(join_version_alternatives(nlohmann::json::array({">=1", "*"})), std::nullopt);
  EXPECT_EQ(join_version_alternatives(nlohmann::json(5)), std::nullopt);
  Deps out;
  push_declared_dependency(out, " Minecraft ", "required", "1", DependencySide::Both);
  push_declared_dependency(out, "  ", "required", "1", DependencySide::Both);
  push_declared_dependency(out, "lib", "optional", "  ", DependencySide::Client);
  EXPECT_EQ(out, Deps{dep("lib", "optional", std::nullopt, DependencySide::Client)});
}

}  // namespace
}  // namespace corvane::mods::testing
