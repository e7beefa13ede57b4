// SPDX-License-Identifier: MIT
// options.txt as the shared game options read, merge and write it.
#include "corvane/mods/game_settings.hpp"

#include <gtest/gtest.h>

namespace corvane::mods {
namespace {

TEST(OptionsTxt, ParsesAndRendersInFileOrder) {
  const OptionsDocument doc = parse_options_txt("b:1\r\nnoise\na:x:y\nb:2\n");
  EXPECT_EQ(doc.values, (std::map<std::string, std::string>{{"a", "x:y"}, {"b", "2"}}));
  EXPECT_EQ(doc.order, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(render_options_txt(doc), "b:2\na:x:y\nb:2\n");
  // Keys missing from the order come last, in byte order.
  EXPECT_EQ(render_options_txt({{{"z", "1"}, {"c", "2"}, {"m", "3"}}, {"m"}}), "m:3\nc:2\nz:1\n");
}

TEST(OptionsTxt, CategoriesAreExactAndCaseSensitive) {
  struct Case {
    std::string key;
    std::optional<OptionCategory> category;
  };
  for (const Case& c :
       {Case{"key_key.jump", OptionCategory::Controls}, Case{"key_", OptionCategory::Controls},
        Case{"soundCategory_music", OptionCategory::Sound}, Case{"soundCategory", std::nullopt},
        Case{"hideBundleTutorial", OptionCategory::Chat},
        Case{"textBackgroundOpacity", OptionCategory::Accessibility},
        Case{"renderDistance", OptionCategory::Video}, Case{"RenderDistance", std::nullopt},
        Case{"lang", OptionCategory::Language}, Case{"version", std::nullopt}}) {
    EXPECT_EQ(option_category(c.key), c.category) << c.key;
  }
}

TEST(OptionsTxt, MergeMovesOnlySharedCategoriesAndKeepsTargetOrder) {
  const CategorySwitch video_only = [](OptionCategory c) {
    return std::optional(c == OptionCategory::Video);
  };
  const OptionsDocument target = parse_options_txt("lang:ru_ru\nfov:70\nkey_key.jump:key.keyboard.space\n");
  const auto source =
      parse_options_txt("fov:90\nlang:en_us\nkey_key.jump:x\nguiScale:2\nversion:3465\n").values;
  const OptionsDocument merged = merge_shared_options(target, source, video_only);
  EXPECT_EQ(render_options_txt(merged), "lang:ru_ru\nfov:90\nkey_key.jump:key.keyboard.space\nguiScale:2\n");
  // Settings that can't be read share nothing.
  const CategorySwitch unreadable = [](OptionCategory) { return std::optional<bool>(); };
  EXPECT_EQ(merge_shared_options(target, source, unreadable), target);
}

}  // namespace
}  // namespace corvane::mods
