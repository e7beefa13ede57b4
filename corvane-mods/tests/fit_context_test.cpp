// SPDX-License-Identifier: MIT
#include "corvane/mods/fit_context.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "mods_fixture.hpp"

namespace corvane::mods::testing {
namespace {

class FitContextTest : public ModsDbTest {};

TEST_F(FitContextTest, EnabledModsWithTheirJarManifests) {
  add_instance("inst");
  const auto kept = add_mod("inst", "Zeta");
  add_mod("inst", "Beta", false);
  const auto deleted = add_mod("inst", "Alpha");
  write_jar(base::instances_dir() / "inst" / "mods" / "Zeta.jar", {{"fabric.mod.json", R"({"id":"zeta"})"}});

  auto context = load_fit_context_job("inst");
  ASSERT_TRUE(context.has_value());
  ASSERT_EQ(context->mods.size(), 2u);
  EXPECT_EQ(context->mods[0].id, deleted);
  EXPECT_EQ(context->mods[1].id, kept);
  ASSERT_EQ(context->manifests.size(), 1u);
  EXPECT_EQ(context->manifests.at(kept)->id, "zeta");
}

TEST_F(FitContextTest, EmptyContextForNoOrOnlyDisabledMods) {
  add_instance("inst");
  for (bool with_disabled : {false, true}) {
    if (with_disabled) add_mod("inst", "Off", false);
    auto context = load_fit_context_job("inst");
    ASSERT_TRUE(context.has_value());
    EXPECT_TRUE(context->mods.empty());
    EXPECT_TRUE(context->manifests.empty());
  }
}

TEST_F(FitContextTest, UnreadableModListGivesNoContext) {
  add_instance("inst");
  add_mod("inst", "Broken", true, "Modrinth");
  EXPECT_FALSE(load_fit_context_job("inst").has_value());
}

TEST(ManifestCacheWriteCounter, PrunesOnEveryHundredthWrite) {
  TempDir dir;
  // One entry more than the folder keeps, the oldest written first.
  for (std::size_t i = 0; i <= kManifestCacheKeep; ++i) {
    const auto path = dir / ("m" + std::to_string(i) + ".json");
    write_file(path, "{}");
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'000 + i)));
  }
  ManifestCacheWriteCounter counter;
  std::vector<int> pruned_at;
  for (int write = 1; write <= 200; ++write) {
    if (counter.count_write(dir.path())) pruned_at.push_back(write);
    if (write == 99) {
      EXPECT_TRUE(fs::exists(dir / "m0.json"));
    }
  }
  EXPECT_EQ(pruned_at, (std::vector<int>{100, 200}));
  EXPECT_FALSE(fs::exists(dir / "m0.json"));
  EXPECT_TRUE(fs::exists(dir / "m1.json"));
}

}  // namespace
}  // namespace corvane::mods::testing
