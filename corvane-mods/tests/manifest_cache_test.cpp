// SPDX-License-Identifier: MIT
#include "corvane/mods/manifest_cache.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "mods_fixture.hpp"

namespace corvane::mods::testing {
namespace {

JarEntries fabric_jar(const std::string& id) { return {{"fabric.mod.json", R"({"id":")" + id + R"("})"}}; }

void set_time(const fs::path& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'000 + seconds)));
}

TEST(JarManifestCache, RereadsOnlyWhenSizeOrTimeChanged) {
  TempDir dir;
  const auto jar = dir / "mod.jar";
  write_jar(jar, fabric_jar("aaaa"));
  set_time(jar, 0);
  JarManifestCache cache;
  auto first = cache.get(jar);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)->id, "aaaa");

  // Same size and time: the changed content is not seen.
  write_jar(jar, fabric_jar("bbbb"));
  set_time(jar, 0);
  EXPECT_EQ(cache.get(jar)->get(), first->get());

  // A new time with the same size is read again.
  set_time(jar, 1);
  EXPECT_EQ((*cache.get(jar))->id, "bbbb");

  // A new size with the same time too.
  write_jar(jar, fabric_jar("c-much-longer-id-than-before"));
  set_time(jar, 1);
  EXPECT_EQ((*cache.get(jar))->id, "c-much-longer-id-than-before");
  EXPECT_EQ(cache.size(), 1u);
}

TEST(JarManifestCache, JarWithoutMetadataIsCachedEmptyAndMissingFileGivesNothing) {
  TempDir dir;
  write_jar(dir / "bare.jar", {{"readme.txt", "hi"}});
  JarManifestCache cache;
  auto bare = cache.get(dir / "bare.jar");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(**bare, DeclaredManifest{});
  EXPECT_EQ(cache.get(dir / "bare.jar")->get(), bare->get());
  EXPECT_FALSE(cache.get(dir / "gone.jar").has_value());
  EXPECT_EQ(cache.size(), 1u);
}

TEST(JarManifestCache, EmptiedWhenFullBeforeAStore) {
  TempDir dir;
  JarManifestCache cache;
  for (std::size_t i = 0; i < JarManifestCache::kEmptyAt; ++i) {
    const auto path = dir / ("f" + std::to_string(i));
    write_file(path, "x");
    ASSERT_TRUE(cache.get(path).has_value());
  }
  EXPECT_EQ(cache.size(), JarManifestCache::kEmptyAt);
  write_file(dir / "new", "x");
  ASSERT_TRUE(cache.get(dir / "new").has_value());
  EXPECT_EQ(cache.size(), 1u);
}

TEST(BuildJarManifestIndex, OneEntryPerReadableJar) {
  TempDir dir;
  write_jar(dir / "a.jar", fabric_jar("a"));
  const auto mod = [](std::int64_t id, std::string file_name) {
    InstalledMod out;
    out.id = id;
    out.file_name = std::move(file_name);
    return out;
  };
  auto index = build_jar_manifest_index({mod(1, "a.jar"), mod(2, "a.jar"), mod(3, "gone.jar")}, dir.path());
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at(1)->id, "a");
  EXPECT_EQ(index.at(1).get(), index.at(2).get());
  EXPECT_TRUE(build_jar_manifest_index({}, dir.path()).empty());
}

TEST(PruneFolderToNewest, KeepsTheNewestAndCutsTiesByPath) {
  TempDir dir;
  const auto add = [&](const std::string& name, int seconds) {
    write_file(dir / name, "m");
    set_time(dir / name, seconds);
  };
  add("c", 5);
  add("b", 1);
  add("a", 1);
  add("d", 9);
  fs::create_directories(dir / "old-folder");
  set_time(dir / "old-folder", -5);

  prune_folder_to_newest(dir.path(), 5);  // five entries: nothing to do
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);

  // The folder is the oldest but can't be deleted as a file; it still counts.
  prune_folder_to_newest(dir.path(), 3);
  EXPECT_TRUE(fs::exists(dir / "old-folder"));
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_TRUE(fs::exists(dir / "b"));
  EXPECT_TRUE(fs::exists(dir / "c"));
  EXPECT_TRUE(fs::exists(dir / "d"));

  prune_folder_to_newest(dir / "no-such-folder", 0);
}

}  // namespace
}  // namespace corvane::mods::testing
